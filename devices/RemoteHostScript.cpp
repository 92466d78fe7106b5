/*
 * Parses host scripts into Steps and runs them against a Wire. parseScript drops everything from
 * '#', skips blank lines and picks each line's parser by its first word, lowercased; the first
 * line that does not parse ends parsing with its number in *error. Runner::run executes the steps
 * in order and returns the first outcome other than Done. Steps either send a frame or call
 * readUntil, which polls the wire in slices of at most 200 ms, hands every item to onRecord and
 * checks the stop flag before each slice.
 */
#include "devices/RemoteHostScript.h"

#include <QElapsedTimer>
#include <QRegularExpression>

using namespace remoteprotocol;

namespace remotehost {

namespace {

std::optional<int> number(const QString& s) {
    return parseNumber(s.toLatin1());
}

// Seconds to milliseconds; a missing word gives the fallback, 0 to 86400 is accepted. Example:
// "wait Done 30" gives 30000, a negative or unreadable word rejects the line.
std::optional<int> seconds(const QStringList& w, int at, int fallback) {
    if (w.size() <= at)
        return fallback * 1000;
    const auto n = number(w[at]);
    if (!n || *n < 0 || *n > 24 * 3600)
        return std::nullopt;
    return *n * 1000;
}

std::optional<Step> parseParams(const QStringList& w) {
    // params CROP SxP[,SxP...] [key=value...]
    if (w.size() < 3)
        return std::nullopt;
    Step s;
    s.kind = Step::Params;
    s.params.crop = w[1];
    // Each batch is "SxP": "100x5,50x2" gives {100,5} and {50,2}; a piece without exactly one 'x'
    // rejects the line.
    for (const QString& b : w[2].split(',')) {
        const QStringList sp = b.split('x');
        if (sp.size() != 2)
            return std::nullopt;
        const auto seeds = number(sp[0]);
        const auto packets = number(sp[1]);
        if (!seeds || !packets)
            return std::nullopt;
        s.params.batches.push_back({*seeds, *packets});
    }
    // Defaults set first, so a later speed= or sens= pair overrides them; an unknown key or a word
    // without '=' rejects the line.
    s.params.speed = "60";
    s.params.sensitivity = "5";
    for (int i = 3; i < w.size(); ++i) {
        const int eq = w[i].indexOf('=');
        if (eq < 0)
            return std::nullopt;
        const QString key = w[i].left(eq);
        const QString value = w[i].mid(eq + 1);
        if (key == "speed")
            s.params.speed = value;
        else if (key == "sens")
            s.params.sensitivity = value;
        else if (key == "hgap")
            s.params.horizontalGap = value;
        else if (key == "vgap")
            s.params.verticalGap = value;
        else if (key == "command")
            s.params.command = value;
        else
            return std::nullopt;
    }
    return s;
}

std::optional<Step> parseLine(const QString& line) {
    const QStringList w = line.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    const QString verb = w.value(0).toLower();
    Step s;
    if (verb == "connect") {
        s.kind = Step::Connect;
        const auto t = seconds(w, 1, 10);
        if (!t || w.size() > 2)
            return std::nullopt;
        s.timeoutMs = *t;
        return s;
    }
    if (verb == "params")
        return parseParams(w);
    if (verb == "command") {
        if (w.size() < 2)
            return std::nullopt;
        s.kind = Step::Command;
        // Cut from the trimmed line by the verb's length, so "command  M80 fast" gives "M80 fast"
        // with its inner blank kept.
        s.text = line.trimmed().mid(verb.size()).trimmed(); // the text as written, blanks inside kept
        return s;
    }
    if (verb == "wait") {
        if (w.size() < 2 || w.size() > 3)
            return std::nullopt;
        s.kind = Step::Wait;
        s.text = w[1];
        const auto t = seconds(w, 2, 600);
        if (!t)
            return std::nullopt;
        s.timeoutMs = *t;
        return s;
    }
    if (verb == "count") {
        if (w.size() < 2 || w.size() > 3)
            return std::nullopt;
        const auto n = number(w[1]);
        const auto t = seconds(w, 2, 600);
        if (!n || !t)
            return std::nullopt;
        s.kind = Step::Count;
        s.number = *n;
        s.timeoutMs = *t;
        return s;
    }
    if (verb == "pause") {
        // Exactly one non-negative number; "pause" alone or with two words is rejected.
        const auto n = w.size() == 2 ? number(w[1]) : std::nullopt;
        if (!n || *n < 0)
            return std::nullopt;
        s.kind = Step::Pause;
        s.number = *n;
        return s;
    }
    if (verb == "listen") {
        // Default 0 here means listening with no end (see step).
        const auto t = seconds(w, 1, 0);
        if (!t || w.size() > 2)
            return std::nullopt;
        s.kind = Step::Listen;
        s.timeoutMs = *t;
        return s;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::vector<Step>> parseScript(const QString& text, QString* error) {
    std::vector<Step> steps;
    const QStringList lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // The first '#' ends the line wherever it stands, also inside a command's text.
        const int hash = line.indexOf('#');
        if (hash >= 0)
            line.truncate(hash);
        if (line.trimmed().isEmpty())
            continue;
        auto s = parseLine(line);
        if (!s) {
            if (error)
                *error = QStringLiteral("line %1: not understood: %2").arg(i + 1).arg(lines[i].trimmed());
            return std::nullopt;
        }
        s->line = i + 1;
        steps.push_back(*s);
    }
    return steps;
}

QString outcomeName(Outcome o) {
    switch (o) {
    case Outcome::Done: return "done";
    case Outcome::NoAnswer: return "no station answered";
    case Outcome::Disconnected: return "station disconnected";
    case Outcome::TimedOut: return "timed out";
    case Outcome::WireFault: return "port fault";
    case Outcome::Stopped: return "stopped";
    }
    return {};
}

Outcome Runner::run(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
        const Outcome o = step(s);
        if (o != Outcome::Done)
            return o;
    }
    return Outcome::Done;
}

bool Runner::send(const QByteArray& bytes, const QString& what) {
    if (m_onRecord)
        m_onRecord({"sent", what, 0, bytes});
    return m_wire.write(bytes);
}

Outcome Runner::readUntil(const std::function<bool(const StationReader::Item&)>& done, int timeoutMs, bool endless) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (stopped())
            return Outcome::Stopped;
        // Endless mode always leaves 200 ms, so only the stop flag, a matching item or a
        // Disconnect event ends the loop.
        const qint64 left = endless ? 200 : timeoutMs - clock.elapsed();
        if (left <= 0)
            return Outcome::TimedOut;
        // Waiting at most 200 ms per call keeps the stop flag checked about five times a second.
        const auto item = m_wire.next(int(qMin<qint64>(left, 200)));
        if (!item)
            continue;
        Record r;
        r.raw = item->raw;
        if (item->ack) {
            r.type = "ack";
        } else if (!item->frame) {
            r.type = "unknown";
        } else if (item->frame->kind == StationFrame::Data) {
            r.type = "data";
            r.text = item->frame->text;
            r.packet = item->frame->packet;
        } else {
            r.type = "event";
            r.text = item->frame->text;
        }
        if (m_onRecord)
            m_onRecord(r);
        // Tested before the Disconnect check, so "wait Disconnect" ends as Done, not Disconnected.
        if (done && done(*item))
            return Outcome::Done;
        if (r.type == "event" && r.text == "Disconnect")
            return Outcome::Disconnected;
    }
}

Outcome Runner::step(const Step& s) {
    auto isEvent = [](const QString& name) {
        return [name](const StationReader::Item& i) {
            return i.frame && i.frame->kind == StationFrame::Event && i.frame->text == name;
        };
    };
    switch (s.kind) {
    case Step::Connect: {
        // The station answers ENQ only while it waits for a host: ask again each second.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < s.timeoutMs) {
            if (!send(QByteArray(1, ENQ), "ENQ"))
                return Outcome::WireFault;
            const Outcome o = readUntil([](const StationReader::Item& i) { return i.ack; },
                                        int(qMin<qint64>(1000, s.timeoutMs - clock.elapsed())));
            if (o == Outcome::Done)
                return send(QByteArray(1, ACK), "ACK") ? Outcome::Done : Outcome::WireFault;
            // Stopped or Disconnected ends the connect at once instead of sending another ENQ.
            if (o != Outcome::TimedOut)
                return o;
        }
        return Outcome::NoAnswer;
    }
    case Step::Params:
        return send(parametersFrame(s.params), "parameters") ? Outcome::Done : Outcome::WireFault;
    case Step::Command:
        return send(commandFrame(s.text), s.text) ? Outcome::Done : Outcome::WireFault;
    case Step::Wait:
        return readUntil(isEvent(s.text), s.timeoutMs);
    case Step::Count:
        return readUntil(
            [n = s.number](const StationReader::Item& i) {
                if (!i.frame || i.frame->kind != StationFrame::Data)
                    return false;
                // The data frame's text read as a number: with "count 500", "498" keeps reading
                // and "503" ends the step.
                const auto c = parseNumber(i.frame->text.toLatin1());
                return c && *c >= n;
            },
            s.timeoutMs);
    case Step::Pause: {
        const Outcome o = readUntil({}, s.number);
        // Running out the time is what a pause is for, so TimedOut counts as Done.
        return o == Outcome::TimedOut ? Outcome::Done : o;
    }
    case Step::Listen: {
        // A timeout of 0 reads without end; any other timeout ending normally counts as Done.
        const Outcome o = readUntil({}, s.timeoutMs, s.timeoutMs == 0);
        return o == Outcome::TimedOut ? Outcome::Done : o;
    }
    }
    return Outcome::Done;
}

} // namespace remotehost
