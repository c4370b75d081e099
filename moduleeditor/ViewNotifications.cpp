#include "moduleeditor/ViewNotifications.h"

#include <algorithm>

ViewNotifications& ViewNotifications::defaultCenter() {
    static ViewNotifications center;
    return center;
}

void ViewNotifications::addObserver(const void* owner, const std::string& name, Callback callback) {
    m_entries.push_back({owner, name, std::move(callback), m_nextSerial++});
}

void ViewNotifications::removeObserver(const void* owner) {
    std::erase_if(m_entries, [owner](const Entry& e) { return e.owner == owner; });
}

void ViewNotifications::post(const std::string& name, const void* sender) {
    // Observers may come and go inside a callback: walk a list of serials taken now and look
    // each one up again before calling it.
    std::vector<unsigned long> due;
    for (const Entry& e : m_entries)
        if (e.name == name) due.push_back(e.serial);
    for (unsigned long serial : due) {
        auto it = std::find_if(m_entries.begin(), m_entries.end(),
                               [serial](const Entry& e) { return e.serial == serial; });
        if (it == m_entries.end()) continue;
        Callback call = it->callback;  // a copy: the entry may be erased while it runs
        call(sender);
    }
}

int ViewNotifications::observerCount(const std::string& name) const {
    return int(std::count_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.name == name; }));
}
