#include "platform/adhan_texts.hpp"

namespace noravel {

std::string sound_failure_sentence(const std::string& file, bool silent) {
    if (silent) return "تعذّر تشغيل الملف «" + file + "» ولم يُشغَّل أي صوت.";
    return "تعذّر تشغيل الملف «" + file + "»، فشُغّل الأذان المدمج.";
}

}  // namespace noravel
