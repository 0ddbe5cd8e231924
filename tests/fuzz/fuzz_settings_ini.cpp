// The person's settings files (Macro.ini in UTF-8, Registry.ini without a
// codec): any bytes are read to values, and those values written to text and
// read again, within bounded memory and without a crash. (Whether a value
// reads back as it was is the writer's check: one that would not is refused.)
#include "FuzzSupport.h"

#include "core/IniText.h"

#include <QTextCodec>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzSupport::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = FuzzSupport::bytes(data, size);
    for (QTextCodec* codec : {QTextCodec::codecForName("UTF-8"), static_cast<QTextCodec*>(nullptr)}) {
        const QByteArray written = IniText::text(IniText::values(input, codec), codec);
        IniText::values(written, codec);
    }
    return 0;
}
