/*
 * Answers one counter-card request frame from the state of a simulated CardMachine and returns the
 * reply's status and data. The command code is byte 2, and arguments start at byte 3. A command it
 * does not know gets status 1, as does a request too short for its fixed arguments or one carrying
 * a negative speed or close delay.
 */
#include "sim/CardResponder.h"

#include "devices/CardProtocol.h"

using namespace cardprotocol;

CardAnswer answerRequest(CardMachine& m, const QByteArray& request) {
    const int cmd = quint8(request[2]);
    const int n = int(request.size());
    // Reads the 32-bit argument only when at least one byte follows it; for example, value(3) on a
    // frame shorter than 8 bytes gives 0.
    const auto value = [&](int index) { return n >= index + 5 ? int32At(request, index) : 0; };
    CardAnswer a;
    switch (cmd) {
    case CmdPing:
    case Cmd26:
        break;
    case CmdGetDIOState: {
        const quint16 in = m.digitalInputs();
        // The data is the outputs' low byte, then the inputs' high and low bytes; the fourth byte
        // stays zero.
        a.data = QByteArray(4, '\0');
        a.data[0] = char(m.digitalOutputs() & 0xFF);
        a.data[1] = char(in >> 8);
        a.data[2] = char(in & 0xFF);
        break;
    }
    case CmdSetDO:
        if (n < 6)
            a.status = 1;
        else
            m.setDigitalOutput(quint8(request[3]), quint8(request[4]));
        break;
    case CmdSetDAC:
        if (n < 9)
            a.status = 1;
        else
            m.setDac(quint8(request[3]), int32At(request, 4));
        break;
    case CmdReadADC:
        if (n < 5)
            a.status = 1;
        else
            a.data = int32Bytes(m.adc(quint8(request[3])));
        break;
    case CmdADC_DAC_Calib:
        break;
    case CmdSetSpeed:
        if (value(3) < 0) {
            a.status = 1;
        } else {
            m.setCardSpeed(value(3));
            // Answers with the speed the machine actually kept, not the value that was asked for.
            a.data = int32Bytes(m.cardSpeed());
        }
        break;
    case CmdGetSpeed:
        a.data = int32Bytes(m.cardSpeed());
        break;
    case CmdGetCount:
        a.data = int32Bytes(m.count());
        break;
    case CmdSetCount:
        m.setCount(value(3));
        break;
    case CmdCloseValve:
        m.closeValve();
        break;
    case CmdCloseValveAtCount:
    case CmdCloseValveAtCountAndZeroCounter:
        // Both commands arm the same target, but only the second one restarts the count from zero
        // when the valve shuts.
        m.armClose(value(3), cmd == CmdCloseValveAtCountAndZeroCounter);
        break;
    case CmdOpenValve:
        m.openValve();
        break;
    case CmdGetValveState:
        a.data = QByteArray(1, char(m.valveState()));
        break;
    case CmdGetEnvelopeSensorState:
        a.data = QByteArray(1, char(m.envelopeSensor()));
        break;
    case CmdSetCloseDelay:
        if (value(3) < 0)
            a.status = 1;
        else
            m.setCloseDelay(value(3));
        break;
    case CmdGetCloseDelay:
        a.data = int32Bytes(m.closeDelay());
        break;
    default:
        a.status = 1;
        break;
    }
    return a;
}
