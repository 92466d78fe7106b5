#include "platform/OperatorNotice.h"

#include <QMutex>
#include <cstdio>

namespace operatornotice {

namespace {

struct Registry {
    QMutex mutex;
    Service service;
};

Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

void setService(Service service) {
    QMutexLocker l(&registry().mutex);
    registry().service = std::move(service);
}

void tell(const QString& text, const QString& caption) {
    Service service;
    {
        QMutexLocker l(&registry().mutex);
        service = registry().service;
    }
    // Called outside the lock: the service waits for the operator, and may install another meanwhile.
    if (service) {
        service(text, caption);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
    std::fflush(stderr);
}

} // namespace operatornotice
