/*
 * Loads the built plug-in's shared object directly, without the hosting classes, and checks the
 * identity its factory reports. VstModule opens the library, enters it and fetches the factory,
 * then undoes this in reverse when the test ends. The tests check the entry points first, then
 * vendor, class IDs, names and versions against fixed values. Hosts find a plug-in in saved
 * projects by its class ID, so a changed ID would break them.
 */
#include "BuiltPlugin.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/vsttypes.h>

#include <cstring>
#include <dlfcn.h>
#include <iostream>
#include <set>
#include <string>

namespace
{
// Packs four letters into one number, first letter highest: "Kvrx" gives 0x4B767278. The array
// reference of size 5 admits only literals of four letters plus the terminator.
constexpr Steinberg::uint32 fourCC (const char (&code)[5])
{
    return (Steinberg::uint32) code[0] << 24 | (Steinberg::uint32) code[1] << 16 | (Steinberg::uint32) code[2] << 8
           | (Steinberg::uint32) code[3];
}

// The shared object inside the bundle, where a Linux VST3 host looks for it.
juce::File bundleBinary()
{
    return builtBundle().getChildFile ("Contents/x86_64-linux").getChildFile (builtBundle().getFileNameWithoutExtension() + ".so");
}

// The module opened the way a VST3 host opens it: dlopen, ModuleEntry, GetPluginFactory.
class VstModule
{
public:
    VstModule()
    {
        // RTLD_NOW resolves symbols during the call, so an unresolved function makes the load fail
        // here and not at its first use.
        handle = dlopen (bundleBinary().getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        moduleEntry = reinterpret_cast<bool (*) (void*)> (dlsym (handle, "ModuleEntry"));
        moduleExit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit"));
        const auto getFactory = reinterpret_cast<Steinberg::IPluginFactory* (*) ()> (dlsym (handle, "GetPluginFactory"));
        // ModuleEntry runs only when all three functions were found. A true entered therefore
        // implies a usable moduleExit, which the destructor relies on.
        if (moduleEntry != nullptr && moduleExit != nullptr && getFactory != nullptr && moduleEntry (handle))
        {
            entered = true;
            factory = getFactory();
        }
    }

    // The order matters: the factory's code lives in the library, so it is released before
    // ModuleExit, and the library is unmapped last. Each step is skipped if its counterpart did
    // not happen.
    ~VstModule()
    {
        if (factory != nullptr)
            factory->release();
        if (entered)
            moduleExit();
        if (handle != nullptr)
            dlclose (handle);
    }

    void* handle = nullptr;
    bool (*moduleEntry) (void*) = nullptr;
    bool (*moduleExit)() = nullptr;
    bool entered = false;
    Steinberg::IPluginFactory* factory = nullptr;

    JUCE_DECLARE_NON_COPYABLE (VstModule)
};

struct ExpectedClass
{
    const char* category;
    Steinberg::TUID cid;
};

// INLINE_UID lays out the four numbers as the 16 bytes of a class ID, which the test compares byte
// for byte.
const ExpectedClass expectedClasses[] {
    { kVstAudioEffectClass, INLINE_UID (0xABCDEF01, 0x9182FAEB, fourCC ("Kvrx"), fourCC ("KvWm")) },
    { kVstComponentControllerClass, INLINE_UID (0xABCDEF01, 0x1234ABCD, fourCC ("Kvrx"), fourCC ("KvWm")) },
};
} // namespace

TEST (FactoryIdentity, ModuleExportsTheLinuxEntryPoints)
{
    VstModule module;
    ASSERT_NE (module.handle, nullptr) << dlerror();
    EXPECT_NE (module.moduleEntry, nullptr);
    EXPECT_NE (module.moduleExit, nullptr);
    EXPECT_TRUE (module.entered);
    EXPECT_NE (module.factory, nullptr);
}

TEST (FactoryIdentity, VendorClassesAndIdsAreThePublishedOnes)
{
    VstModule module;
    ASSERT_NE (module.factory, nullptr);

    Steinberg::PFactoryInfo info;
    ASSERT_EQ (module.factory->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "Korvath Music");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");

    Steinberg::IPluginFactory2* factory2 = nullptr;
    // A successful query adds a reference, which the release at the end of the test gives back
    // before the module closes.
    ASSERT_EQ (module.factory->queryInterface (INLINE_UID_OF (Steinberg::IPluginFactory2), (void**) &factory2), Steinberg::kResultOk);

    ASSERT_EQ (module.factory->countClasses(), (Steinberg::int32) std::size (expectedClasses));
    // The count alone would accept the same category twice. Two classes, each matching an expected
    // row, and two distinct categories together prove that both rows are present.
    std::set<std::string> categories;
    for (Steinberg::int32 i = 0; i < module.factory->countClasses(); ++i)
    {
        Steinberg::PClassInfo2 classInfo;
        ASSERT_EQ (factory2->getClassInfo2 (i, &classInfo), Steinberg::kResultOk);
        SCOPED_TRACE (classInfo.category);
        categories.insert (classInfo.category);

        // Found by category, so the order in which the factory lists its classes does not matter.
        const auto* expected = std::find_if (std::begin (expectedClasses), std::end (expectedClasses),
                                             [&] (const auto& c) { return std::strcmp (c.category, classInfo.category) == 0; });
        ASSERT_NE (expected, std::end (expectedClasses));
        EXPECT_EQ (std::memcmp (classInfo.cid, expected->cid, sizeof (Steinberg::TUID)), 0);
        EXPECT_STREQ (classInfo.name, "Korvath Filter");
        EXPECT_STREQ (classInfo.subCategories, "Fx");
        EXPECT_STREQ (classInfo.vendor, "Korvath Music");
        EXPECT_STREQ (classInfo.version, "1.0.2");
        // The wrapper stamps the SDK it was compiled against.
        EXPECT_STREQ (classInfo.sdkVersion, kVstVersionString);
        std::cout << "[ sdk      ] " << classInfo.category << ": " << classInfo.sdkVersion << '\n';
    }
    EXPECT_EQ (categories.size(), std::size (expectedClasses));
    factory2->release();
}
