#pragma once

#include "app/StationParts.h"

#include <QList>
#include <QString>
#include <QStringList>

class SampledDataViewer;
class SetupFlows;

// Prepared-file counts: "Load File..." signs in, takes a crop and a set-up, and appends the rows of a
// prepared workbook (read by app/PreparedFile.h) as the plan; "Next" starts the file's next source or
// loads a further file; the ID box takes the source and packet codes of such a count. Also "View
// Sampled Data", which shows a saved workbook. Interface thread only.
class PreparedFileFlow : private StationCollaborator {
public:
    // The sign-in, crop list and counting thread are the set-up flows'.
    PreparedFileFlow(const StationParts& parts, SetupFlows& setup);

    // "Load File...".
    void btnLoadfile_Click();
    // "Next" in a prepared-file count.
    void next();
    // The ID box in a prepared-file count: a source code, or a packet code (running: the feeder runs).
    void sourceCode(const QString& code);
    void packetCode(const QString& code, bool running);
    // "View Sampled Data".
    void viewSampledData_Click();

    // Asks for a prepared workbook and appends its rows (numbered rowCount - iBatchNo + k); false when
    // none was chosen, its active worksheet is not named sheetName or it cannot be read (lastError()
    // then says why, when the file was unreadable).
    bool openPreparedWorkbook(const QString& sheetName);
    bool appendPreparedRows(const QString& path, const QString& sheetName);
    const QString& lastError() const { return m_error; }

private:
    // The source of row first in identification mode '0': planned, armed, the feeder started. False
    // when the card did not confirm the speed.
    bool startSource(int firstRow);
    void idError(const QString& text);
    void fillSampledViewer(SampledDataViewer& viewer, int columns, const QList<QStringList>& rows);

    SetupFlows& m_setup;
    QString m_high, m_low; // the speeds each prepared file starts at
    QString m_error;       // why the last prepared workbook could not be read
};
