// The engine's user wavetable operations: the lists and choices of its wavetable library,
// for the timbre being edited.
#include "engine/iEngine.h"

// Forwards each wavetable call unchanged to m_Wavetables and hands its answer straight back, so
// the engine adds no check, lock or notification of its own; the folder list is passed on by
// reference, without a copy made here.
const std::vector<std::filesystem::path>& CEngine::loadWavetables(const std::string& folder) {
    return m_Wavetables.loadWavetables(folder);
}
void CEngine::loadAllWavetables() {
    m_Wavetables.loadAllWavetables();
}
// The slot is not range-checked at this level, and the bool is the library's own result.
bool CEngine::loadWavetable(unsigned short slot, const std::string& path) {
    return m_Wavetables.loadWavetable(slot, path);
}
bool CEngine::loadWavetableFromURL(unsigned short slot, const std::filesystem::path& url) {
    return m_Wavetables.loadWavetableFromURL(slot, url);
}
bool CEngine::loadNextWavetable(unsigned short slot) {
    return m_Wavetables.loadNextWavetable(slot);
}
bool CEngine::loadPrevWavetable(unsigned short slot) {
    return m_Wavetables.loadPrevWavetable(slot);
}
// Takes no slot, unlike the next and previous steps, so the library settles what is changed.
bool CEngine::setRandomWavetable() {
    return m_Wavetables.setRandomWavetable();
}
// Both arguments are strings, so swapping name and parent would still compile.
bool CEngine::createWavetableFolder(const std::string& name, const std::string& parent) {
    return m_Wavetables.createWavetableFolder(name, parent);
}
