/*
 * authoPrompt returns whether access is allowed. If isAutho already holds, no dialog is shown.
 * Otherwise it asks for a code, passes the code to setCodeInput, checks isAutho again, and shows
 * wrongCodeNotice on failure when that notice is not empty. The SettingsStore overload plugs in
 * the store's check and authoCode_input.
 */
#include "dialogs/AccessCodePrompt.h"

#include "dialogs/MessagePrompt.h"
#include "dialogs/AccessCodeDialog.h"
#include "platform/UiCall.h"
#include "store/SettingsStore.h"

#include <QPointer>

bool authoPrompt(const std::function<bool()>& isAutho,
                 const std::function<void(const QString&)>& setCodeInput, QWidget* opener,
                 const QString& wrongCodeNotice) {
    bool allowed = false;
    // A QPointer becomes null if the opener is deleted, so the dialog then gets no parent rather
    // than a dangling one.
    QPointer<QWidget> guardedOpener(opener);
    ui::invoke([&] {
        if (isAutho()) {
            allowed = true;
            return;
        }
        QString code;
        {
            AccessCodeDialog dialog(guardedOpener);
            if (dialog.ShowDialog() != DialogResult::OK)
                return;
            code = dialog.authoCode;
        }
        setCodeInput(code);
        allowed = isAutho();
        if (!allowed && !wrongCodeNotice.isEmpty()) {
            MessagePrompt notice(wrongCodeNotice);
            notice.ShowDialog();
        }
    });
    return allowed;
}

bool authoPrompt(SettingsStore& store, QWidget* opener, const QString& wrongCodeNotice) {
    return authoPrompt([&store] { return store.isAutho(); },
                       [](const QString& code) { SettingsStore::authoCode_input = code; }, opener,
                       wrongCodeNotice);
}
