#pragma once

#include "platform/widgets/Services.h"

#include <QStringList>
#include <deque>

// The open-file dialog of a test: answers with the files the test queued, cancelled when none is left;
// remembers the folder each request started in.
class QueuedOpenDialogs : public IFileDialogs {
public:
    FileDialogResult openFile(const FileDialogRequest& request) override {
        asked << request.startFolder;
        if (files.empty())
            return {};
        FileDialogResult r;
        r.accepted = true;
        r.fileName = files.front();
        files.pop_front();
        return r;
    }
    FileDialogResult saveFile(const FileDialogRequest&) override { return {}; }
    std::deque<QString> files;
    QStringList asked;
};
