/*
 * Gives one process its accessibility calls, with trust and attribute reads answered by the world.
 * The only state handled here is the timeout, which is kept in the element itself.
 */
#include "sim/SimAccessibility.h"

#include "sim/World.h"

namespace moxen::sim {

SimAccessibility::SimAccessibility(World& world, MoxenProcess& process)
    : m_world(world)
    , m_process(process) {}

bool SimAccessibility::isProcessTrusted() const {
    return m_world.isTrusted();
}

void SimAccessibility::requestTrustWithPrompt() {
    // A process that is already trusted causes no prompt.
    if (!m_world.isTrusted())
        m_world.requestPermissionPrompt(Permission::accessibility);
}

platform::AXElement SimAccessibility::createApplication(qint32 pid) {
    // As on the real system, any pid gives an element; reads on a dead one fail.
    return std::make_shared<SimAXElement>(SimAXElement::Kind::application, pid);
}

platform::AXError SimAccessibility::setMessagingTimeout(const platform::AXElement& element, double seconds) {
    auto* e = dynamic_cast<SimAXElement*>(element.get());
    // The cast gives null for a null element as well as for one of another class, so both are
    // refused together with negative times. Zero is accepted and means the default.
    if (!e || seconds < 0)
        return platform::AXError::illegalArgument;
    e->setMessagingTimeout(seconds);
    return platform::AXError::success;
}

platform::AXError SimAccessibility::copyAttributeValue(const platform::AXElement& element,
                                                       const QString& attribute,
                                                       platform::AXAnyValue& value) {
    Q_UNUSED(m_process);
    return m_world.axRead(element, attribute, value);
}

} // namespace moxen::sim
