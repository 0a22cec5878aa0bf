#pragma once

#include "support/WebDavServer.h"

// The WebDAV server most tests run against.
class LighttpdServer : public WebDavServer {
public:
    LighttpdServer()
        : WebDavServer(Kind::lighttpd)
    { }
};
