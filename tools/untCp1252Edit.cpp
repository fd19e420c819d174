#include "untCp1252Edit.h"

#include "untCodepage.h"

#include <QLineEdit>
#include <QValidator>

namespace {

class TCp1252Validator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        const std::string utf8 = input.toStdString();
        return Cp1252ToUtf8(Utf8ToCp1252(utf8)) == utf8 ? Acceptable : Invalid;
    }
};

} // namespace

void AcceptOnlyCp1252(QLineEdit* edit)
{
    edit->setValidator(new TCp1252Validator(edit));
}
