// A stand-in for the optional file picker library: it answers with what the
// test gave it and keeps the last request for the test to look at.
#include "app/desktop/qvpicker.h"

#include <string>

namespace {

std::u16string answer;
std::u16string lastTitle;
std::u16string lastFilter;
uint32_t lastFlags = 0;

int pick(QvFileRequest* request) {
    lastTitle = request->title;
    lastFilter.clear();
    for (const char16_t* p = request->filter; *p != u'\0';
         p += std::char_traits<char16_t>::length(p) + 1)
        lastFilter += std::u16string(p) + u'|';
    lastFlags = request->flags;
    if (answer.empty() || answer.size() + 1 > request->fileCapacity) return 0;
    answer.copy(request->file, answer.size());
    request->file[answer.size()] = u'\0';
    return 1;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int qvGetOpenFileName(QvFileRequest* request) {
    return pick(request);
}
__attribute__((visibility("default"))) int qvGetSaveFileName(QvFileRequest* request) {
    return pick(request);
}

// For the test: the next answer (zero units allowed) and the last request.
__attribute__((visibility("default"))) void fakePickerAnswer(const char16_t* units,
                                                             std::size_t count) {
    answer.assign(units, count);
}
__attribute__((visibility("default"))) const char16_t* fakePickerTitle() {
    return lastTitle.c_str();
}
__attribute__((visibility("default"))) const char16_t* fakePickerFilter() {
    return lastFilter.c_str();
}
__attribute__((visibility("default"))) uint32_t fakePickerFlags() {
    return lastFlags;
}

} // extern "C"
