#pragma once
// THyperlinkLabel: a text in blue, underlined, that opens a web address with the desktop's
// browser when clicked.
#include <QLabel>
#include <string>

class THyperlinkLabel : public QLabel {
    Q_OBJECT
public:
    THyperlinkLabel(const QString& text, std::string address, QWidget* parent = nullptr);
    const std::string& address() const { return address_; }
    // What a click does: opens the address.
    void follow();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::string address_;
};
