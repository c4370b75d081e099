#pragma once
// CISamplePool: the process-wide pool of samples, a doubly linked list of entries. The one
// instance, giSamplePool, is created empty at program start and emptied at exit; nothing in
// the system adds to it or reads it yet.
#include <cstddef>
#include <list>
#include <string>
#include <vector>

class CISamplePool {
  public:
    struct Entry {
        std::string name;
        std::vector<float> samples;
    };

    virtual ~CISamplePool() = default;

    std::size_t size() const { return m_Entries.size(); }
    void clear() { m_Entries.clear(); }

  private:
    std::list<Entry> m_Entries;
};

extern CISamplePool giSamplePool;
