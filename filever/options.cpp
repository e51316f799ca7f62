#include "options.h"

#include "field_text.h"
#include "output.h"

bool TakeOnlyFlag(const std::vector<std::string> &args, std::size_t i, const char *name, bool &flag) {
    if (args[i] != name) {
        ReportUsageError(args[0] + ": unknown option: " + FieldText(args[i]));
        return false;
    }
    if (flag) {
        ReportUsageError(args[0] + ": " + name + " given twice");
        return false;
    }
    flag = true;
    return true;
}
