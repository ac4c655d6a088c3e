/* TEMPORARY: the engine exports that are still being built, declared with
 * their final signatures so that the player links against TEMP_engine_stubs.
 * Deleted when the engine API lands on main. */
#ifndef TEMP_KORVSYNTH_H
#define TEMP_KORVSYNTH_H

#include "../../../engine/include/korvsynth.h"

#ifdef __cplusplus
extern "C" {
#endif

KORV_API void korv_init(void) KORV_NOEXCEPT;
KORV_API void korv_term(void) KORV_NOEXCEPT;
KORV_API int32_t korv_set_configuration(const EngineConfig* config) KORV_NOEXCEPT;
KORV_API int32_t korv_get_configuration(EngineConfig* config) KORV_NOEXCEPT;
KORV_API void korv_play(const char16_t* path) KORV_NOEXCEPT;
KORV_API void korv_play_blocking(const char16_t* path) KORV_NOEXCEPT;
KORV_API void korv_pause(void) KORV_NOEXCEPT;
KORV_API void korv_stop(void) KORV_NOEXCEPT;
KORV_API void korv_ff(int32_t seconds) KORV_NOEXCEPT;
KORV_API void korv_rew(int32_t seconds) KORV_NOEXCEPT;
KORV_API void korv_seek(int32_t seconds) KORV_NOEXCEPT;
KORV_API KorvWindow* korv_set_parent_wnd(KorvWindow* window) KORV_NOEXCEPT;
KORV_API int32_t korv_get_status(void) KORV_NOEXCEPT;
KORV_API int32_t korv_get_totaltime(void) KORV_NOEXCEPT;
KORV_API int32_t korv_get_currenttime(void) KORV_NOEXCEPT;
KORV_API int32_t korv_get_volume(void) KORV_NOEXCEPT;
KORV_API void korv_set_volume(int32_t volume) KORV_NOEXCEPT;
KORV_API int32_t korv_set_output(const char16_t* spec) KORV_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif
