#!/usr/bin/env python3
# The two pictures of the start-up window, written into the current folder
# (they are shipped in CommonParameters/): StartupBackground.png, a soft
# gradient behind the window's menus, and StartupSignal.png, a time-resolved
# laser signal (gas blank, ablation, washout) of three channels with the
# background and signal intervals under it. Plain Python (zlib) only.
import zlib, struct, math, sys
if len(sys.argv) > 1:
    # No arguments: it writes into the current folder; --help says so and writes nothing.
    print("usage: python3 tools/startup_pictures.py   (no arguments)\n\n"
          "Writes StartupBackground.png and StartupSignal.png, the two pictures of the start-up window\n"
          "(shipped in CommonParameters/), into the current folder.")
    sys.exit(0 if sys.argv[1] in ("-h", "--help") else 2)
def png(path, w, h, px):
    raw = b''.join(b'\x00' + bytes(px[y*w*3:(y+1)*w*3]) for y in range(h))
    def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    open(path, 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) +
                           chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))
# Background: a soft vertical gradient, light steel blue to white, with a
# darker band at the top under the menu.
W, H = 710, 520
bg = bytearray(W * H * 3)
for y in range(H):
    t = y / (H - 1)
    c = (int(214 + (250 - 214) * t), int(226 + (252 - 226) * t), int(240 + (255 - 240) * t))
    if y < 6: c = (96, 125, 160)
    for x in range(W):
        i = (y * W + x) * 3
        bg[i:i+3] = bytes(c)
png('StartupBackground.png', W, H, bg)
# The second picture: a time-resolved laser signal on a white panel: gas
# blank, the ablation's rise and slow decline, the washout; three channels.
W, H = 250, 330
p = bytearray([255] * (W * H * 3))
def put(x, y, c):
    if 0 <= x < W and 0 <= y < H:
        i = (y * W + x) * 3; p[i:i+3] = bytes(c)
def line(x0, y0, x1, y1, c, t=1):
    n = max(abs(x1 - x0), abs(y1 - y0), 1)
    for k in range(n + 1):
        x = round(x0 + (x1 - x0) * k / n); y = round(y0 + (y1 - y0) * k / n)
        for dx in range(-(t // 2), t - t // 2):
            for dy in range(-(t // 2), t - t // 2): put(x + dx, y + dy, c)
grey = (90, 90, 90)
for x in range(W): put(x, 0, grey); put(x, H - 1, grey)
for y in range(H): put(0, y, grey); put(W - 1, y, grey)
L, R, T, B = 28, W - 14, 20, H - 30
line(L, T, L, B, grey); line(L, B, R, B, grey)
for k in range(1, 5): line(L - 4, B - k * (B - T) // 5, L, B - k * (B - T) // 5, grey)
for k in range(1, 6): line(L + k * (R - L) // 6, B, L + k * (R - L) // 6, B + 4, grey)
import random
random.seed(7)
def signal(u, level, blank):
    # u in 0..1 over the acquisition: blank to 0.25, ablation to 0.8, washout after
    if u < 0.25: v = blank
    elif u < 0.27: v = blank + (level - blank) * (u - 0.25) / 0.02
    elif u < 0.8: v = level * (1 - 0.3 * (u - 0.27) / 0.53)
    else: v = blank + (level * 0.7 - blank) * math.exp(-(u - 0.8) / 0.03)
    return v * (1 + random.gauss(0, 0.03))
for level, blank, colour in ((0.9, 0.12, (200, 40, 40)), (0.65, 0.08, (30, 110, 200)), (0.42, 0.05, (40, 150, 70))):
    prev = None
    for x in range(L + 1, R):
        u = (x - L) / (R - L)
        y = round(B - signal(u, level, blank) * (B - T))
        if prev: line(prev[0], prev[1], x, y, colour, 2)
        prev = (x, y)
# The background and signal intervals as the window's bars choose them.
for u0, u1, colour in ((0.03, 0.22, (230, 80, 80)), (0.32, 0.76, (70, 90, 220))):
    x0, x1 = round(L + u0 * (R - L)), round(L + u1 * (R - L))
    line(x0, B + 12, x1, B + 12, colour, 3)
png('StartupSignal.png', W, H, p)
