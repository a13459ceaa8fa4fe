/*
 * Builds the text as UTF-8, then aborts once the box returns, so code after a failed check can
 * rely on never running.
 */
#include "Assert.h"

#include "platform/MessageBox.h"
#include "platform/Text.h"

#include <cstdlib>
#include <string>

void AssertionFailed(const char* expression, const char* unit, int line)
{
    std::string text = std::string(expression) + " (" + unit + ", line " + std::to_string(line) + ")";
    platform::ShowMessage(platform::FromUtf8(text), u"Assertion failed", platform::MsgIcon::Error);
    std::abort();
}
