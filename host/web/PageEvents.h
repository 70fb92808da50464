// The host that the page's calls reach; null (the default) drops them.
#pragma once

#include "WebHost.h"

namespace mimlow::web {

void ConnectPage(WebHost* host);

}  // namespace mimlow::web
