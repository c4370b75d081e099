#pragma once
// CArpeggioLibrary: the arpeggio files of the shared container's folder "arpeggios" and the
// object list the editor's popup shows, whose entry 0 is always the arpeggio embedded in
// the sound.
//
// Arpeggios are swapped into the arpeggiator of the timbre being edited, which the engine
// hands over through ArpeggioLibraryHost. As the arpeggiators' owner it also hears when a
// sound brought its own arpeggio, and makes that one current. Main thread only.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/CIPolyArpeggiator.h"
#include "library/ArpeggioLibraryHost.h"

class CArpeggioLibrary : public CArpeggiatorOwner {
  public:
    static constexpr const char* kEmbeddedName = "Arpeggio embedded in preset";
    static constexpr const char* kArpeggiosName = "Arpeggios";
    static constexpr const char* kExtension = ".arp";

    explicit CArpeggioLibrary(ArpeggioLibraryHost& host);

    // which 0: the embedded arpeggio again; otherwise the file of `name`.
    bool loadArpeggio(int which, const std::string& name);
    // Writes the edited arpeggio to the file of `name`, which on success becomes the
    // current timbre's arpeggio name.
    bool saveArpeggio(const std::string& name);
    bool removeArpeggio(const std::string& name);
    // Saves the arpeggio of `name` as `name` + " copy".
    bool duplicateArpeggio(const std::string& name);
    void newArpeggio() {}

    // The object list: the embedded arpeggio, then the arpeggio files in browser order.
    const std::vector<std::string>& getArpList();
    // The list the popup shows (null when it shows none) and its title ("" for none).
    const std::vector<std::string>* getObjectList();
    std::string getObjectIDName() const;
    bool selectObject(unsigned n);
    bool nextObject();
    bool prevObject();
    bool saveObject(unsigned n);
    bool renameObject(const std::string& name);
    // Deletes the arpeggio file of list entry n (1 and above; the sound's own arpeggio is no
    // file) and takes the entry off the list. The current number follows its entry: it moves
    // up by one when an earlier entry went, and points at no entry (-1) when its own entry
    // went, while the part goes on playing the pattern it holds. False changes nothing.
    bool deleteObject(unsigned n);
    void copyObject(unsigned n);
    void pasteObject(unsigned /*n*/) {}
    void clearObject(unsigned /*n*/) {}
    int getObjectNo() const;
    std::string getObjectName() const;

    // A sound brought its own arpeggio: clear the popup's selection and make entry 0 current.
    void presetArpeggioLoaded() override;

    // The arpeggio name of the timbre being edited.
    std::string& currentArpeggioName();

    static std::filesystem::path arpeggiosFolder();

    std::vector<std::string> m_ArpList{kEmbeddedName};
    int m_iArpeggioNo = 0;
    uint32_t m_PopupObjectID = 0;
    uint32_t m_PopupObjectSource = 0;
    std::string m_sArpeggioName;
    std::string m_sArpeggioNameB;

  private:
    bool showsArpeggios() const { return m_PopupObjectID == 0; }
    // Loads entry n (1 and above) and makes it the current name; false changes nothing.
    bool loadEntry(size_t n);
    bool loadEmbedded();
    std::filesystem::path fileOf(const std::string& name) const;

    ArpeggioLibraryHost& m_host;
};
