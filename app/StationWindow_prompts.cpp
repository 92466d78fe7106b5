// The engine's prompts, under the window's names; EnginePrompts runs them on their warning threads.
#include "app/StationWindow.h"

#include "app/EnginePrompts.h"

void StationWindow::showSampleReady(const QString& name) {
    m_prompts->showSampleReady(name);
}

void StationWindow::showMessageFrame(const QStringList& lines) {
    m_prompts->showMessageFrame(lines);
}

bool StationWindow::sprdOpen() const {
    return m_prompts->sprdOpen();
}

bool StationWindow::messFrameOpen() const {
    return m_prompts->messFrameOpen();
}

void StationWindow::closeSprd() {
    m_prompts->closeSprd();
}

void StationWindow::closeMessFrame() {
    m_prompts->closeMessFrame();
}

void StationWindow::setSampleInfo(const QString& text) {
    m_prompts->setSampleInfo(text);
}
