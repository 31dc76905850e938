#pragma once

/* The pictures in the program's resources, converted from resources/pictures at build time.
   Read by the resource compiler too, hence plain definitions. */
#define STBFLASH_APP_ICON 128     /* app_icon.png: title bar, task bar, minimised, About */
#define STBFLASH_SIDE_PICTURE 129 /* side_picture.png: every page and the upload panel */
#define STBFLASH_CHUNK_ICONS 136  /* chunk_icons.png: the chunk list's two 16 x 16 images */
