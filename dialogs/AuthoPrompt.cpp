/*
 * Decides whether a protected action may go ahead. The authorization test, the code dialog, the
 * second test and the wrong-code notice all run inside one ui::invoke call, and the outcome comes
 * back through the captured allowed flag. The store overload only wraps the store's isAutho and
 * the static authoCode_input field as the two functions.
 */
#include "dialogs/AuthoPrompt.h"

#include "dialogs/Messageframe.h"
#include "dialogs/authoDialog.h"
#include "platform/UiCall.h"
#include "store/cropData.h"

#include <QPointer>

bool authoPrompt(const std::function<bool()>& isAutho,
                 const std::function<void(const QString&)>& setCodeInput, QWidget* opener,
                 const QString& wrongCodeNotice) {
    bool allowed = false;
    // A QPointer, so an opener deleted before the lambda runs reaches the dialog as null instead
    // of as a dangling pointer.
    QPointer<QWidget> guardedOpener(opener);
    ui::invoke([&] {
        if (isAutho()) {
            allowed = true;
            return;
        }
        QString code;
        {
            authoDialog dialog(guardedOpener);
            if (dialog.ShowDialog() != DialogResult::OK)
                return;
            code = dialog.authoCode;
        }
        setCodeInput(code);
        allowed = isAutho();
        if (!allowed && !wrongCodeNotice.isEmpty()) {
            Messageframe notice(wrongCodeNotice);
            notice.ShowDialog();
        }
    });
    return allowed;
}

bool authoPrompt(cropData& store, QWidget* opener, const QString& wrongCodeNotice) {
    return authoPrompt([&store] { return store.isAutho(); },
                       [](const QString& code) { cropData::authoCode_input = code; }, opener,
                       wrongCodeNotice);
}
