#pragma once

#include <webkit2/webkit2.h>

namespace qm::shell {

// Answers a request on the page scheme with the embedded file it names,
// with the page's content-security policy; anything else is not found.
void serve_page_asset(WebKitURISchemeRequest* request);

}  // namespace qm::shell
