#pragma once

#include "dialogs/TouchDialog.h"
#include "platform/widgets/Services.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// The station's own file chooser, made for a finger: rows tall enough to touch, the station's folders
// first, the file type as a row of buttons, and the name typed on the on-screen keyboard.
//
// Saving keeps the rules of the records: the name proposed, the chosen type's extension added to a
// name without one (so "S1231" saved as a text file is "S1231.txt", and the extension decides which
// writer runs), and the question before an existing file is replaced. Opening lists the files of the
// chosen type and takes an existing file only. Interface thread.
class TouchFileChooser : public TouchDialog {
    Q_OBJECT
public:
    enum class Mode { Open, Save };
    struct Place {
        QString caption;
        QString folder; // host path
    };

    TouchFileChooser(Mode mode, const FileDialogRequest& request, QList<Place> places, QWidget* parent = nullptr);
    ~TouchFileChooser() override;

    // After OK: the file chosen (host path) and the type (1-based, as the request's filter counts).
    QString chosenPath() const { return m_chosen; }
    int chosenType() const { return m_type; }
    QString folder() const { return m_folder; }

    // Stand-ins; the defaults ask with the message frame and type on the station's keyboard.
    std::function<bool(const QString& text1, const QString& text2)> askReplace; // true: replace
    std::function<std::optional<QString>(const QString& preset)> typeName;     // nothing: cancelled

    // What the controls do.
    void openFolder(const QString& hostFolder);
    void goUp();
    void chooseType(int type); // 1-based
    void touchPlace(int row);
    void touchRow(int row);
    void showKeyboard();
    void confirm(); // "Save" / "Open"

    // The names of the current folder's rows as listed: folders (in brackets) first, then files.
    QStringList rowNames() const;
    QStringList placeCaptions() const;
    // How the operator sees a host path: "c:\A\B" inside the station's drive, the path elsewhere.
    static QString stationPathOf(const QString& hostPath);

    QLabel* lblFolder;
    QPushButton* btUp;
    QTreeWidget* lstvPlaces;
    QTreeWidget* lstvFiles;
    QList<QPushButton*> typeButtons;
    QLabel* lblFileName;
    QLineEdit* tbFileName;
    QPushButton* btKeyboard;
    QLabel* lblMessage;
    QPushButton* btOK; // "Save" or "Open"
    QPushButton* btCancel;

private:
    struct Type {
        QString caption;
        QStringList patterns; // for QDir, "*" for every file
        QString extension;    // without the dot; empty when the type names none
    };
    struct Row {
        QString name;
        bool folder = false;
    };
    static QList<Type> parseFilter(const QString& filter);
    void fillRows();
    void markChosen();

    Mode m_mode;
    QList<Type> m_types;
    QList<Place> m_places;
    QList<Row> m_rows;
    QString m_defaultExt;
    bool m_overwritePrompt;
    QString m_folder;
    QString m_chosen;
    int m_type = 1;
};

namespace touchfiles {

// The places the chooser offers: the folders under the station's root (counting data, prepared
// files, settings, help) first, then its drive, removable media and the home folder.
QList<TouchFileChooser::Place> stationPlaces();

// The platform's file dialogs answered by the touch chooser; the station's entry installs it.
std::unique_ptr<IFileDialogs> makeFileDialogs();

} // namespace touchfiles
