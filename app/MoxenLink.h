#pragma once

#include "core/Expected.h"

#include <QString>
#include <QStringView>

namespace moxen {

// Why a link was not taken: one line for the model's message.
struct LinkRefusal {
    QString message;
};

// A link of Moxen's scheme, read strictly: "moxen://VERB", and for open exactly one parameter,
// "moxen://open?item=ID" with the item's id percent-encoded. Anything else is refused as a whole.
struct MoxenLink {
    enum class Verb { toggle, expand, collapse, settings, pause, resume, open };

    // Bounds on outside input: the whole link's text, and an item's id once decoded.
    static constexpr qsizetype maximumLength = 2048;
    static constexpr qsizetype maximumItemLength = 512;

    Verb verb = Verb::toggle;
    QString item; // open only: the decoded id

    static Expected<MoxenLink, LinkRefusal> parse(QStringView text);
};

} // namespace moxen
