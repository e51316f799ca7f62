#include "options.h"

#include "field_text.h"

bool TakeOnlyFlag(const std::vector<std::string> &args, std::size_t i, const char *name, bool &flag) {
    if (args[i] != name)
        return TakeNoOption(args, i);
    if (flag) {
        ReportUsageError(args[0] + ": " + name + " given twice");
        return false;
    }
    flag = true;
    return true;
}

bool TakeNoOption(const std::vector<std::string> &args, std::size_t i) {
    ReportUsageError(args[0] + ": unknown option: " + FieldText(args[i]));
    return false;
}
