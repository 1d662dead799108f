#pragma once

#include <QString>
#include <functional>

namespace moxen::platform {

// Links of Moxen's own scheme ("moxen://expand"), handed to the running application as a launcher or a
// shell opens them (on a Mac: the application's URL handler for its scheme). Main thread.
class LinkService {
public:
    virtual ~LinkService() = default;
    // The handler hears each link's text exactly as it arrived, unparsed and unchecked: it is outside
    // input. An empty handler stops the delivery; links that arrive without a handler are lost.
    virtual void setLinkHandler(std::function<void(const QString& link)> handler) = 0;
};

} // namespace moxen::platform
