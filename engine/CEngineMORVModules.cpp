// The synth's module graph: module input ids store where the voice path finds the selected
// output and recompute the part's mute mask.
#include "engine/CEngineMORV.h"
#include "engine/CModuleGraph.h"

void CEngineMORV::_setModuleInput(Slots s, int index, float x) {
    if (const CModuleGraph::sInput* in = CModuleGraph::input(index))
        p[s.part].*in->field = CModuleGraph::getOutputOffset(CModuleGraph::sourceNumber(x));
    _ProcessModules(s);
}

void CEngineMORV::_ProcessModules(Slots s) {
    // Built aside and stored once, so the render thread never sees a half-computed mask.
    p[s.part].cMUTEMODUL =
        CModuleGraph::muteMask(iparam[s.part], p[s.part], m_pAMP_OVERDRIVE[s.timbre].m_fSetting);
}

void CEngineMORV::_ProcessModules() {
    _ProcessModules(editedSlots());
}

const char* CEngineMORV::_moduleInputName(int source) {
    return CModuleGraph::inputText(source);
}

const char* CEngineMORV::_moduleInputTitle(int index) {
    const CModuleGraph::sInput* in = CModuleGraph::input(index);
    return in ? in->title : "";
}

void CEngineMORV::CheckModules(std::FILE* out) {
    if (out) CModuleGraph::listConnections(iparam[editedSlots().part], out);
}
