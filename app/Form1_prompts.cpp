// The engine's prompts, under the window's names; EnginePrompts runs them on their warning threads.
#include "app/Form1.h"

#include "app/EnginePrompts.h"

void Form1::samready(const QString& name) {
    m_prompts->samready(name);
}

void Form1::messgF(const QStringList& lines) {
    m_prompts->messgF(lines);
}

bool Form1::sprdOpen() const {
    return m_prompts->sprdOpen();
}

bool Form1::messFrameOpen() const {
    return m_prompts->messFrameOpen();
}

void Form1::closeSprd() {
    m_prompts->closeSprd();
}

void Form1::closeMessFrame() {
    m_prompts->closeMessFrame();
}

void Form1::setSampleInfo(const QString& text) {
    m_prompts->setSampleInfo(text);
}
