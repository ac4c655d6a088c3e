/* The interface of the optional file picker library libqvpicker.so, which the
 * player loads by name when it shows a file dialog. A picker exports
 *   int qvGetOpenFileName(QvFileRequest* request);
 *   int qvGetSaveFileName(QvFileRequest* request);
 * each returning nonzero when the user chose a file. Texts are UTF-16. */
#ifndef QVPICKER_H
#define QVPICKER_H

#include <stdint.h>
#include <uchar.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    QV_OVERWRITE_PROMPT = 0x2,
    QV_ALLOW_MULTI_SELECT = 0x200,
    QV_PATH_MUST_EXIST = 0x800,
    QV_FILE_MUST_EXIST = 0x1000,
    QV_EXPLORER = 0x80000
};

typedef struct QvFileRequest {
    uint32_t structSize;    /* sizeof(QvFileRequest) */
    void* owner;            /* the main window, a QWidget* */
    const char16_t* filter; /* pairs of description and patterns ("*.mid;*.midi"),
                               each zero-terminated, ended by one more zero */
    char16_t* file;         /* in: empty; out: the chosen path, or with
                               QV_ALLOW_MULTI_SELECT and several files: the folder,
                               then each name, each zero-terminated, then one more zero */
    uint32_t fileCapacity;  /* units in `file` */
    const char16_t* initialFolder;
    const char16_t* title;
    uint32_t flags; /* QV_* */
} QvFileRequest;

typedef int (*QvGetFileName)(QvFileRequest* request);

#ifdef __cplusplus
}
#endif

#endif /* QVPICKER_H */
