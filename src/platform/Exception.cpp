/*
 * Shows an exception's UTF-8 message in a modal error box.
 */
#include "Exception.h"

#include "MessageBox.h"
#include "Text.h"

namespace platform {

void ShowException(const std::exception& e)
{
    ShowMessage(FromUtf8(e.what()), u"Varnoth", MsgIcon::Error);
}

} // namespace platform
