/*
 * Finds component types, fields and handlers by exact name, and calls the handlers wired to an
 * event. Lookups are linear and give null for an unknown name. The registry stores plain pointers,
 * so a type must outlive the registry it is added to.
 */
#include "platform/ComponentType.h"

#include <atomic>

#include "platform/Event.h"
#include "platform/Log.h"

namespace dino {

std::uint32_t NextComponentTypeIndex() {
    // The atomic add keeps indices distinct when types are first described on different threads;
    // the first index is 1.
    static std::atomic<std::uint32_t> next{1};
    return next.fetch_add(1);
}

const FieldInfo* ComponentType::FindField(std::string_view fieldName) const {
    for (const FieldInfo& field : fields) {
        if (field.name == fieldName) {
            return &field;
        }
    }
    return nullptr;
}

const HandlerInfo* ComponentType::FindHandler(std::string_view handlerName) const {
    for (const HandlerInfo& handler : handlers) {
        if (handler.name == handlerName) {
            return &handler;
        }
    }
    return nullptr;
}

void ComponentRegistry::Add(const ComponentType& type) {
    // The first type registered under a name stays; a later one with that name is ignored.
    if (Find(type.name) == nullptr) {
        types_.push_back(&type);
    }
}

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
    for (const ComponentType* type : types_) {
        if (type->name == name) {
            return type;
        }
    }
    return nullptr;
}

void EventBase::CallWired(const HandlerValue& widgetValue) const {
    // A handler may rewire the event; walk a copy.
    const std::vector<Wired> listeners = wired_;
    for (const Wired& listener : listeners) {
        if (listener.target == nullptr || listener.handler == nullptr) {
            continue;
        }
        listener.handler->call(*listener.target, *listener.handler,
                               listener.passWidgetValue ? widgetValue : listener.constant);
    }
}

} // namespace dino
