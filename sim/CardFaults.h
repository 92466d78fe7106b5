#pragma once

#include <QByteArray>
#include <map>
#include <set>

// Faults a simulated card can show, switchable while it runs. They apply to every reply until changed.
struct CardFaults {
    bool silent = false;         // answers nothing (it still acts on what it hears)
    bool deaf = false;           // hears nothing: neither acts nor answers
    bool badChecksum = false;    // a copy with a wrong checksum goes out before each reply
    bool badLength = false;      // a copy with a wrong length byte goes out before each reply
    bool corruptOnly = false;    // with badChecksum/badLength: the bad copy replaces the reply
    bool splitReply = false;     // each reply goes out in two writes, far enough apart to be read apart
    int splitAt = -1;            // bytes in the first write (-1: half the frame)
    int splitGapMs = 75;         // between the two writes
    int staleReplies = 0;        // replies carrying the previous sequence number sent before each reply
    std::set<int> errorCommands; // these command codes are answered with errorStatus
    int errorStatus = 3;
    std::map<int, QByteArray> replyData; // data bytes that replace the reply data of these commands
    int pingErrors = 0;                  // the next pings answered with status 2 (-1: every ping)
};
