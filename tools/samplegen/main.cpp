// Writes the fourteen factory samples into a folder:
//   KorvathSampleGen FOLDER
// The output depends on nothing but this code, so the committed files can be
// regenerated and compared byte for byte.

#include "FactorySounds.h"
#include "WavFile.h"

#include <filesystem>
#include <fstream>
#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: KorvathSampleGen FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder (argv[1]);
    std::error_code error;
    std::filesystem::create_directories (folder, error);

    for (const auto& sound : samplegen::factorySounds())
    {
        const auto bytes = samplegen::wav24Stereo (sound.render (sound.frames));
        std::ofstream file (folder / sound.fileName, std::ios::binary | std::ios::trunc);
        file.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());
        if (! file)
        {
            std::cerr << "could not write " << (folder / sound.fileName).string() << "\n";
            return 1;
        }
    }
    return 0;
}
