#pragma once
// server/download.php as it was when packforge was built; `publish` puts it beside the objects.
#include <string_view>

namespace packforge {

std::string_view DownloadScript();

} // namespace packforge
