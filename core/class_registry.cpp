/*
 * Keeps a process-wide table of component classes, each a TClassInfo paired with an optional
 * factory, and looks entries up by name through SameText. Register, Find and Create each take the
 * single lock, while FindEntry assumes its caller already holds it.
 */
#include <algorithm>

#include "core/definitions.h"
#include "core/text.h"

namespace pogoda {

TClassInfo& TClassRegistry::Register(std::string className, const TClassInfo* base,
                                     TComponentFactory factory) {
    std::lock_guard guard(m_lock);
    if (FindEntry(className) != nullptr) {
        throw EInvalidOperation(Format("Class %s is already registered", className));
    }
    // Each TClassInfo lives in its own heap block, so the reference returned here stays valid when
    // later registrations grow the vector.
    m_entries.push_back(
        Entry{std::make_unique<TClassInfo>(std::move(className), base), std::move(factory)});
    return *m_entries.back().info;
}

const TClassRegistry::Entry* TClassRegistry::FindEntry(std::string_view className) const {
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [className](const Entry& e) {
        return SameText(e.info->ClassName(), className);
    });
    return it == m_entries.end() ? nullptr : &*it;
}

const TClassInfo* TClassRegistry::Find(std::string_view className) const {
    std::lock_guard guard(m_lock);
    const Entry* entry = FindEntry(className);
    return entry == nullptr ? nullptr : entry->info.get();
}

const TClassInfo& TClassRegistry::Get(std::string_view className) const {
    // Get takes the lock only through Find, never directly.
    const TClassInfo* info = Find(className);
    if (info == nullptr) throw EClassNotFound(Format("Class %s not found", className));
    return *info;
}

TComponent* TClassRegistry::Create(std::string_view className, TComponent* owner,
                                   TComponent* parent) const {
    TComponentFactory factory;
    {
        std::lock_guard guard(m_lock);
        const Entry* entry = FindEntry(className);
        if (entry == nullptr) throw EClassNotFound(Format("Class %s not found", className));
        if (!entry->factory) {
            throw EClassNotFound(Format("Class %s cannot be created", className));
        }
        // The factory is copied out so that it runs after the lock is released; a factory that
        // calls back into the registry therefore does not run under the lock.
        factory = entry->factory;
    }
    return factory(owner, parent);
}

TClassRegistry& ClassRegistry() {
    // The registry is built on the first call, and the language makes that first initialisation
    // happen once even when several threads call at the same time.
    static TClassRegistry registry;
    return registry;
}

}  // namespace pogoda
