#pragma once

#include "platform/widgets/DialogResult.h"

#include <QDialog>

class QLabel;

// "About": the product title, its version and date. No buttons; closed by the title bar's close
// control (or Escape).
class About : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Zolt Seed Counter";
    static constexpr const char* kVersion = "1.0";
    static constexpr const char* kDate = "12/13/2026";

    explicit About(QWidget* parent = nullptr);
    DialogResult ShowDialog();

    QLabel* lblTitle;
    QLabel* lblVersion;
    QLabel* lblDate;
};
