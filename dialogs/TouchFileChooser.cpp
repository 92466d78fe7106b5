/*
 * Builds a file chooser sized for a finger. The constructor parses the request's filter into
 * types, lays out places, rows, type buttons and the name box, and opens a start folder.
 * openFolder sets m_folder and refills the rows through fillRows, which keeps m_rows in step with
 * lstvFiles; markChosen then highlights the row named in the box and the place equal to the
 * folder. confirm checks the name, applies the open or save rules and finishes with OK, keeping
 * the absolute path. touchfiles::makeFileDialogs wraps the chooser as IFileDialogs and runs each
 * request through ui::invoke.
 */
#include "dialogs/TouchFileChooser.h"

#include "dialogs/Keyboard.h"
#include "dialogs/MessagePrompt.h"
#include "dialogs/TouchStyle.h"
#include "platform/HostPaths.h"
#include "platform/UiCall.h"
#include "store/SettingsStore.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Light blue background for the file row matching the typed name and for the place equal to the
// current folder.
const QColor kChosen(0xb0, 0xd8, 0xff);

// The on-screen keyboard types '/' and '\': a name must stay a name inside the folder shown.
bool isPlainName(const QString& name) {
    // Also refuses "." and ".." so that confirm never leaves m_folder; "../x" already fails on the
    // '/'.
    return !name.isEmpty() && !name.contains('/') && !name.contains('\\') && name != "." && name != "..";
}

} // namespace

TouchFileChooser::TouchFileChooser(Mode mode, const FileDialogRequest& request, QList<Place> places,
                                   QWidget* parent)
    : TouchDialog(parent, touch::windowFlags(true)), m_mode(mode), m_types(parseFilter(request.filter)),
      m_places(std::move(places)), m_defaultExt(request.defaultExt),
      m_overwritePrompt(request.overwritePrompt) {
    setWindowTitle(request.title.isEmpty() ? (mode == Mode::Save ? "Save As" : "Open") : request.title);
    setFont(touch::largeFont(16));

    lblFolder = new QLabel(this);
    lblFolder->setObjectName("lblFolder");
    lblFolder->setFont(touch::largeFont(16, true));
    lblFolder->setWordWrap(true);
    btUp = touch::makeButton("Up", this);
    btUp->setObjectName("btUp");
    connect(btUp, &QPushButton::clicked, this, &TouchFileChooser::goUp);

    // Place rows are created in m_places order, so a row index is a place index for touchPlace and
    // markChosen.
    lstvPlaces = touch::makeRowList({"Folders"}, this, [this](int row) { touchPlace(row); });
    lstvPlaces->setObjectName("lstvPlaces");
    lstvPlaces->setMaximumWidth(240);
    for (const Place& p : m_places)
        new QTreeWidgetItem(lstvPlaces, {p.caption});
    lstvFiles = touch::makeRowList({"Name", "Modified"}, this, [this](int row) { touchRow(row); });
    lstvFiles->setObjectName("lstvFiles");
    // The name column takes the spare width; the modified column stays as wide as its dates.
    lstvFiles->header()->setStretchLastSection(false);
    lstvFiles->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lstvFiles->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);

    auto* types = new QButtonGroup(this);
    for (int i = 0; i < m_types.size(); ++i) {
        QPushButton* b = touch::makeButton(m_types[i].caption, this);
        b->setObjectName(QString("btType%1").arg(i + 1));
        b->setCheckable(true);
        b->setFont(touch::largeFont(14, true)); // three of them share a row of the smallest screen
        // Button ids are 1-based like m_type and the request's filterIndex, so idClicked hands its
        // id straight to chooseType.
        types->addButton(b, i + 1);
        typeButtons << b;
    }
    connect(types, &QButtonGroup::idClicked, this, &TouchFileChooser::chooseType);

    lblFileName = new QLabel("File name:", this);
    tbFileName = new QLineEdit(this);
    tbFileName->setObjectName("tbFileName");
    tbFileName->setFont(touch::largeFont(touch::kTextPt));
    tbFileName->setMinimumHeight(touch::kFingerRow + 8);
    // A physical keyboard may type here; Enter confirms as the button does.
    connect(tbFileName, &QLineEdit::returnPressed, this, &TouchFileChooser::confirm);
    btKeyboard = touch::makeButton("Keyboard", this);
    btKeyboard->setObjectName("btKeyboard");
    connect(btKeyboard, &QPushButton::clicked, this, &TouchFileChooser::showKeyboard);

    lblMessage = new QLabel(this);
    lblMessage->setObjectName("lblMessage");
    lblMessage->setStyleSheet("color: red;");

    btOK = touch::makeButton(mode == Mode::Save ? "Save" : "Open", this);
    btOK->setObjectName("btOK");
    // Neither button is autoDefault, so Enter in the name box is not also turned into a click of a
    // focused button.
    btOK->setAutoDefault(false);
    connect(btOK, &QPushButton::clicked, this, &TouchFileChooser::confirm);
    btCancel = touch::makeButton("Cancel", this);
    btCancel->setObjectName("btCancel");
    btCancel->setAutoDefault(false);
    connect(btCancel, &QPushButton::clicked, this, &TouchFileChooser::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(lblFolder, 1);
    top->addWidget(btUp);
    auto* lists = new QHBoxLayout;
    lists->addWidget(lstvPlaces, 1);
    lists->addWidget(lstvFiles, 3);
    auto* typeRow = new QHBoxLayout;
    for (QPushButton* b : typeButtons)
        typeRow->addWidget(b);
    typeRow->addStretch();
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(lblFileName);
    nameRow->addWidget(tbFileName, 1);
    nameRow->addWidget(btKeyboard);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblMessage, 1);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto* column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addLayout(lists, 1);
    column->addLayout(typeRow);
    column->addLayout(nameRow);
    column->addLayout(buttons);
    resize(780, 560);

    askReplace = [](const QString& t1, const QString& t2) {
        return MessagePrompt::showModal({t1, t2}) == DialogResult::Yes;
    };
    typeName = [this](const QString& preset) -> std::optional<QString> {
        Keyboard kb(this);
        kb.lblEntry->setText("File name:");
        kb.setTextBoxNum(preset);
        if (kb.ShowDialog() != DialogResult::OK)
            return std::nullopt;
        return kb.textBoxNum();
    };

    // An index outside the parsed types falls back to 1: with 3 types, 0 or 5 gives 1. parseFilter
    // never returns an empty list, so typeButtons[m_type - 1] exists.
    m_type = request.filterIndex >= 1 && request.filterIndex <= m_types.size() ? request.filterIndex : 1;
    if (!typeButtons.isEmpty())
        typeButtons[m_type - 1]->setChecked(true);
    tbFileName->setText(request.defaultName);

    // Where the request starts, else the first station folder there is.
    QString start = request.startFolder;
    // A start folder that is not a directory gives way to the first place that is one, then to the
    // home folder.
    if (!QFileInfo(start).isDir())
        for (const Place& p : m_places)
            if (QFileInfo(p.folder).isDir()) {
                start = p.folder;
                break;
            }
    openFolder(QFileInfo(start).isDir() ? start : QDir::homePath());

    // Nobody may be at the station (a power cut): the chooser must not hold up what follows.
    if (request.timeoutMs > 0)
        QTimer::singleShot(request.timeoutMs, this, &TouchFileChooser::reject);
}

TouchFileChooser::~TouchFileChooser() = default;

// The filter alternates caption and patterns with '|'; an unpaired last part is dropped.
// "Text|*.txt|All|*.*" gives "Text (*.txt)" with extension "txt" and "All (*.*)" with pattern "*"
// and no extension.
QList<TouchFileChooser::Type> TouchFileChooser::parseFilter(const QString& filter) {
    QList<Type> types;
    const QStringList parts = filter.split('|');
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        Type t;
        const QString patterns = parts[i + 1].trimmed();
        t.caption = parts[i].trimmed();
        if (!t.caption.contains('('))
            t.caption += " (" + QString(patterns).replace(';', ' ') + ")";
        for (QString p : patterns.split(';', Qt::SkipEmptyParts)) {
            p = p.trimmed();
            // "*.*" means every file here, as it does on the station's own system.
            t.patterns << (p == "*.*" ? QStringLiteral("*") : p);
        }
        // Only a single "*.ext" pattern names an extension: "*.txt;*.csv" names none, and confirm
        // then uses m_defaultExt.
        if (t.patterns.size() == 1 && t.patterns[0].startsWith("*.") && !t.patterns[0].mid(2).contains('*'))
            t.extension = t.patterns[0].mid(2);
        types << t;
    }
    // An empty or malformed filter still leaves one type, which every m_type - 1 index relies on.
    if (types.isEmpty())
        types << Type{"All files (*)", {"*"}, QString()};
    return types;
}

// With the station folder "/st", "/st/drive_c/A/B" becomes "c:\A\B" and "/st/drive_c" becomes
// "c:\"; "/st/drive_cd" stays as it is, since the letter must be followed by '/' or the end.
QString TouchFileChooser::stationPathOf(const QString& hostPath) {
    const QString path = QDir::cleanPath(hostPath);
    const QString drive = QDir::cleanPath(hostpaths::stationFolder()) + "/drive_";
    if (path.startsWith(drive) && path.size() > drive.size() &&
        (path.size() == drive.size() + 1 || path.at(drive.size() + 1) == '/')) {
        QString rest = path.mid(drive.size() + 1);
        rest.replace('/', '\\');
        return path.at(drive.size()) + QStringLiteral(":") + (rest.isEmpty() ? QStringLiteral("\\") : rest);
    }
    return path;
}

void TouchFileChooser::openFolder(const QString& hostFolder) {
    // Cleaned and absolute, so that markChosen's comparison with cleaned place folders can match.
    m_folder = QDir::cleanPath(QFileInfo(hostFolder).absoluteFilePath());
    lblFolder->setText(stationPathOf(m_folder));
    // At the root Up is disabled; goUp's cdUp would fail there anyway.
    btUp->setEnabled(!QDir(m_folder).isRoot());
    lblMessage->clear();
    fillRows();
}

void TouchFileChooser::goUp() {
    QDir dir(m_folder);
    // When cdUp fails, the folder and its rows stay as they were.
    if (dir.cdUp())
        openFolder(dir.absolutePath());
}

void TouchFileChooser::chooseType(int type) {
    // Ids outside the parsed types are ignored.
    if (type < 1 || type > m_types.size())
        return;
    m_type = type;
    typeButtons[type - 1]->setChecked(true);
    fillRows();
}

void TouchFileChooser::touchPlace(int row) {
    if (row >= 0 && row < m_places.size())
        openFolder(m_places[row].folder);
}

void TouchFileChooser::touchRow(int row) {
    if (row < 0 || row >= m_rows.size())
        return;
    // A folder row opens the folder; a file row only puts its name in the box.
    if (m_rows[row].folder) {
        openFolder(m_folder + '/' + m_rows[row].name);
        return;
    }
    tbFileName->setText(m_rows[row].name);
    markChosen();
}

void TouchFileChooser::showKeyboard() {
    // A cancelled keyboard leaves the box as it was; the marks are refreshed either way.
    if (const std::optional<QString> name = typeName(tbFileName->text()))
        tbFileName->setText(name->trimmed());
    markChosen();
}

void TouchFileChooser::confirm() {
    QString name = tbFileName->text().trimmed();
    // An empty name does nothing, without a message.
    if (name.isEmpty())
        return;
    if (!isPlainName(name)) {
        lblMessage->setText("A file name cannot hold / or \\ !");
        return;
    }
    QFileInfo target(m_folder + '/' + name);
    // In both modes a name that is an existing folder opens it instead of finishing.
    if (target.isDir()) {
        openFolder(target.absoluteFilePath());
        return;
    }
    if (m_mode == Mode::Open) {
        if (!target.isFile()) {
            lblMessage->setText(name + " not found !");
            return;
        }
    } else {
        // The records' rule: a name without an extension takes the chosen type's.
        if (!name.contains('.')) {
            const QString ext = m_types[m_type - 1].extension.isEmpty() ? m_defaultExt : m_types[m_type - 1].extension;
            if (!ext.isEmpty())
                name += '.' + ext;
            target = QFileInfo(m_folder + '/' + name);
        }
        // Checked again because the name with its extension added may itself be a folder.
        if (target.isDir()) {
            openFolder(target.absoluteFilePath());
            return;
        }
        // Asked only when the request wants it and the file exists; No keeps the chooser open.
        if (m_overwritePrompt && target.exists() &&
            !askReplace(name + " already exists.", "Do you want to replace it?"))
            return;
    }
    m_chosen = target.absoluteFilePath();
    // finish stores OK, so ShowDialog answers OK and chosenPath holds this path.
    finish(DialogResult::OK);
}

QStringList TouchFileChooser::rowNames() const {
    QStringList out;
    for (const Row& r : m_rows)
        out << (r.folder ? '[' + r.name + ']' : r.name);
    return out;
}

QStringList TouchFileChooser::placeCaptions() const {
    QStringList out;
    for (const Place& p : m_places)
        out << p.caption;
    return out;
}

void TouchFileChooser::fillRows() {
    m_rows.clear();
    lstvFiles->clear();
    const QDir dir(m_folder);
    const QDir::SortFlags order = QDir::Name | QDir::IgnoreCase;
    // Folders come first and then files of the chosen type, both sorted ignoring case; m_rows and
    // lstvFiles are filled in the same order, so row i is item i for touchRow and markChosen.
    for (const QFileInfo& f : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, order)) {
        m_rows << Row{f.fileName(), true};
        new QTreeWidgetItem(lstvFiles, {'[' + f.fileName() + ']', QString()});
    }
    for (const QFileInfo& f : dir.entryInfoList(m_types[m_type - 1].patterns, QDir::Files, order)) {
        m_rows << Row{f.fileName(), false};
        new QTreeWidgetItem(lstvFiles, {f.fileName(), f.lastModified().toString("yyyy-MM-dd hh:mm")});
    }
    markChosen();
}

void TouchFileChooser::markChosen() {
    const QString name = tbFileName->text().trimmed();
    for (int i = 0; i < m_rows.size(); ++i) {
        QTreeWidgetItem* item = lstvFiles->topLevelItem(i);
        // Folder rows are never marked, even when one has the typed name.
        const bool chosen = !m_rows[i].folder && m_rows[i].name == name;
        for (int c = 0; c < item->columnCount(); ++c)
            item->setBackground(c, chosen ? QBrush(kChosen) : QBrush());
    }
    // A place is marked when its cleaned folder equals m_folder, which openFolder stores cleaned.
    for (int i = 0; i < m_places.size(); ++i)
        lstvPlaces->topLevelItem(i)->setBackground(
            0, QDir::cleanPath(m_places[i].folder) == m_folder ? QBrush(kChosen) : QBrush());
}

namespace touchfiles {

QList<TouchFileChooser::Place> stationPlaces() {
    QList<TouchFileChooser::Place> places;
    // Every subfolder of the folder holding Path_Data() becomes a place, sorted ignoring case.
    const QDir root = QFileInfo(SettingsStore::Path_Data()).dir();
    for (const QFileInfo& f : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        places << TouchFileChooser::Place{f.fileName(), f.absoluteFilePath()};
    const QString drive = hostpaths::mapPath("c:\\");
    // The mapped drive is offered only when it exists on the host.
    if (QFileInfo(drive).isDir())
        places << TouchFileChooser::Place{"c:\\", QDir::cleanPath(drive)};
    // A memory stick carries workbooks to and from the station.
    const QString user = qEnvironmentVariable("USER");
    // Both common mount roots are searched; without USER neither is.
    for (const QString& media : {"/media/" + user, "/run/media/" + user})
        if (!user.isEmpty())
            for (const QFileInfo& f : QDir(media).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
                places << TouchFileChooser::Place{f.fileName(), f.absoluteFilePath()};
    // Home always comes last, so the places list is never empty.
    places << TouchFileChooser::Place{"Home", QDir::homePath()};
    return places;
}

namespace {

class TouchFileDialogs : public IFileDialogs {
public:
    FileDialogResult openFile(const FileDialogRequest& r) override { return run(r, TouchFileChooser::Mode::Open); }
    FileDialogResult saveFile(const FileDialogRequest& r) override { return run(r, TouchFileChooser::Mode::Save); }

private:
    static FileDialogResult run(const FileDialogRequest& r, TouchFileChooser::Mode mode) {
        FileDialogResult result;
        // The power-loss save asks from its own thread; the chooser lives on the interface thread.
        ui::invoke([&] {
            TouchFileChooser chooser(mode, r, stationPlaces());
            // Only OK fills the result; Cancel or the timeout leaves it as constructed.
            if (chooser.ShowDialog() == DialogResult::OK) {
                result.accepted = true;
                result.fileName = chooser.chosenPath();
                result.filterIndex = chooser.chosenType();
            }
        });
        return result;
    }
};

} // namespace

// Each call returns a new instance; it holds no state of its own.
std::unique_ptr<IFileDialogs> makeFileDialogs() {
    return std::make_unique<TouchFileDialogs>();
}

} // namespace touchfiles
