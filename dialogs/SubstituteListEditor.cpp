#include "dialogs/SubstituteListEditor.h"

#include "dialogs/AccessCodePrompt.h"
#include "dialogs/EnterKey.h"
#include "dialogs/InputForm.h"
#include "dialogs/MessagePrompt.h"
#include "dialogs/TouchStyle.h"
#include "store/SettingsStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
enum Column { ColNo, ColSource, ColSubstitute, ColCount };
constexpr int kEntryRole = Qt::UserRole; // the entry text a row stands for
} // namespace

SubstituteListEditor::SubstituteListEditor(QWidget* parent) : TouchDialog(parent) {
    setWindowTitle("subsIDlist");
    setWindowFlags(touch::windowFlags(false));
    setModal(true);
    setFont(touch::largeFont());

    // The red row is the selection; the list never takes the focus away from the scanner's box.
    lstvSubID =
        touch::makeRowList({"No", "Source ID", "Substitute ID"}, this, [this](int row) { selectRow(row); });
    lstvSubID->setMinimumSize(touch::fitWidth(640), touch::px(360));

    lblSubID = new QLabel("Substitute ID", this);
    tbSubID = new QLineEdit(this);
    tbSubID->setMinimumHeight(touch::px(touch::kEntryHeight));
    touch::onEnter(tbSubID, [this](const QString& text) { scanCode(text); });

    btAdd = touch::makeButton("Add", this);
    btDelete = touch::makeButton("Delete", this);
    btOK = touch::makeButton("OK", this);
    btCancel = touch::makeButton("Cancel", this);
    for (QPushButton* b : {btAdd, btDelete, btCancel})
        b->setAutoDefault(false);
    // Enter presses OK unless the scanner's box has the focus (its filter takes Enter first).
    btOK->setDefault(true);
    btDelete->setEnabled(false);
    connect(btAdd, &QPushButton::clicked, this, [this] { btAdd_Click(); });
    connect(btDelete, &QPushButton::clicked, this, [this] { btDelete_Click(); });
    connect(btOK, &QPushButton::clicked, this, [this] { btOK_Click(); });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* scan = new QHBoxLayout;
    scan->addWidget(lblSubID);
    scan->addWidget(tbSubID, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btAdd);
    buttons->addWidget(btDelete);
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstvSubID, 1);
    layout->addLayout(scan);
    layout->addLayout(buttons);

    notice = [](const QString& text) { MessagePrompt(text).ShowDialog(); };
    question = [](const QString& a, const QString& b) {
        return MessagePrompt(a, b).ShowDialog() == DialogResult::Yes;
    };
    authorize = [this](const QString& wrongCode) { return m_data && authoPrompt(*m_data, this, wrongCode); };
    inputForm = [this](QString& sourceId, QString& substituteId) {
        InputForm form(this);
        form.setInput("SourceID:", "SubstituteID:");
        form.setTxtInput1(QString());
        form.setTxtInput2(QString());
        form.setSize();
        if (form.ShowDialog() != DialogResult::OK)
            return false;
        sourceId = form.txtInput1();
        substituteId = form.txtInput2();
        return true;
    };
}

DialogResult SubstituteListEditor::ShowDialog() {
    return exec() == QDialog::Accepted ? DialogResult::OK : DialogResult::Cancel;
}

std::pair<QString, QString> SubstituteListEditor::splitEntry(const QString& entry, QChar c) {
    const qsizetype at = c.isNull() ? -1 : entry.indexOf(c);
    if (at < 0)
        return {entry, QString()};
    return {entry.left(at), entry.mid(at + 1)};
}

int SubstituteListEditor::substiIDNo() const {
    return lstvSubID->topLevelItemCount();
}

void SubstituteListEditor::listSubID(QChar c) {
    m_delimiter = c;
    lstvSubID->clear();
    m_selected = -1;
    m_formerBackground.clear();
    btDelete->setEnabled(false);

    if (!m_data || !m_data->readSubstitute()) {
        notice("Open Substitute code file failed !");
        // Saving this list would replace the file's entries with nothing: only Cancel is left.
        btAdd->setEnabled(false);
        btOK->setEnabled(false);
        return;
    }
    // Without a delimiter no entry could be written back in a readable form.
    btAdd->setEnabled(!c.isNull());
    btOK->setEnabled(true);
    const int n = std::clamp(m_data->substiIDNo, 0, SettingsStore::kMaxSubsti);
    for (int i = 0; i < n; ++i) {
        const QString& entry = m_data->substiID[size_t(i)];
        const auto [source, substitute] = splitEntry(entry, c);
        addRow(source, substitute, entry);
    }
    for (int col = 0; col < ColCount; ++col)
        lstvSubID->resizeColumnToContents(col);
}

void SubstituteListEditor::addRow(const QString& sourceId, const QString& substituteId, const QString& entry) {
    auto* item = new QTreeWidgetItem(lstvSubID);
    item->setText(ColNo, QString::number(lstvSubID->topLevelItemCount()));
    item->setText(ColSource, sourceId);
    item->setText(ColSubstitute, substituteId);
    item->setData(ColNo, kEntryRole, entry);
}

void SubstituteListEditor::showEvent(QShowEvent* event) {
    TouchDialog::showEvent(event);
    tbSubID->setFocus();
}

void SubstituteListEditor::focusInput() {
    tbSubID->clear();
    tbSubID->setFocus();
}

QString SubstituteListEditor::sourceIdOfScan(const QString& text, bool* ok) const {
    const int items = m_data ? m_data->SourceBarcode[0] : 0;
    const qsizetype delimiters = m_delimiter.isNull() ? 0 : text.count(m_delimiter);
    *ok = delimiters + 1 == items;
    if (!*ok || delimiters == 0)
        return text;
    const QStringList parts = text.split(m_delimiter);
    // An order outside the code's items cannot name the source ID; the first item is the source ID
    // the rest of the station reads from a source code.
    const int order = m_data->SourceBarcode[1];
    return order >= 1 && order <= parts.size() ? parts[order - 1] : parts.first();
}

void SubstituteListEditor::scanCode(const QString& text) {
    bool ok = false;
    const QString sourceId = sourceIdOfScan(text, &ok);
    if (!ok) {
        notice("Wrong Code Format !");
        focusInput();
        return;
    }
    if (lstvSubID->topLevelItemCount() == 0) {
        notice("No item in the list !");
        focusInput();
        return;
    }
    int found = -1;
    for (int row = 0; row < lstvSubID->topLevelItemCount() && found < 0; ++row) {
        if (lstvSubID->topLevelItem(row)->text(ColSubstitute) == sourceId)
            found = row;
    }
    if (found >= 0)
        selectRow(found);
    else
        notice("No Item in the list !");
    focusInput();
}

void SubstituteListEditor::selectRow(int row) {
    if (row < 0 || row >= lstvSubID->topLevelItemCount())
        return;
    if (row != m_selected) {
        clearSelection();
        QTreeWidgetItem* item = lstvSubID->topLevelItem(row);
        for (int c = 0; c < ColCount; ++c) {
            m_formerBackground.push_back(item->background(c));
            item->setBackground(c, QColor(Qt::red));
        }
        m_selected = row;
        lstvSubID->scrollToItem(item);
    }
    btDelete->setEnabled(true);
}

void SubstituteListEditor::clearSelection() {
    if (m_selected >= 0 && m_selected < lstvSubID->topLevelItemCount()) {
        QTreeWidgetItem* item = lstvSubID->topLevelItem(m_selected);
        for (int c = 0; c < ColCount && c < int(m_formerBackground.size()); ++c)
            item->setBackground(c, m_formerBackground[size_t(c)]);
    }
    m_selected = -1;
    m_formerBackground.clear();
}

void SubstituteListEditor::btAdd_Click() {
    // The store, and so the file, holds no more entries than this.
    if (substiIDNo() >= SettingsStore::kMaxSubsti) {
        notice("Substitute list is full !");
        return;
    }
    if (!authorize("Wrong Authorized Code !"))
        return;
    QString sourceId;
    QString substituteId;
    if (!inputForm(sourceId, substituteId))
        return;
    if (sourceId.isEmpty() && substituteId.isEmpty())
        return;
    // The entry is split at its first delimiter when read back: one inside the source ID would move
    // the rest of it into the substitute ID.
    if (sourceId.contains(m_delimiter)) {
        notice(QStringLiteral("Source ID may not contain \"%1\" !").arg(m_delimiter));
        return;
    }
    addRow(sourceId, substituteId, sourceId + m_delimiter + substituteId);
    selectRow(substiIDNo() - 1);
}

void SubstituteListEditor::btDelete_Click() {
    const int row = m_selected;
    if (row >= 0 && question("Are you sure ", "to delete this item ?") &&
        authorize("Wrong Authorized Code!")) {
        clearSelection();
        delete lstvSubID->takeTopLevelItem(row);
        for (int r = row; r < lstvSubID->topLevelItemCount(); ++r)
            lstvSubID->topLevelItem(r)->setText(ColNo, QString::number(r + 1));
    }
    // Every use ends with nothing selected; a touch on a row starts again.
    clearSelection();
    btDelete->setEnabled(false);
    tbSubID->setFocus();
}

void SubstituteListEditor::btOK_Click() {
    subIDList.clear();
    // A listed entry goes back exactly as it was read (one without the delimiter stays without it);
    // an added one is source ID, delimiter, substitute ID.
    for (int row = 0; row < lstvSubID->topLevelItemCount(); ++row)
        subIDList << lstvSubID->topLevelItem(row)->data(ColNo, kEntryRole).toString();
    accept();
}
