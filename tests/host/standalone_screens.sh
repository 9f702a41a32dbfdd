#!/bin/sh
# Starts the built Standalone app on a virtual screen large enough for a
# scale of 1.5, once at each of the scales 1.0 and 1.5 (the stored default
# scale of a fresh data root), captures its window and checks the picture:
# the size the scale asks for and no pixel of the framework's default red
# (what an unknown colour name paints).
#
#   standalone_screens.sh APP FACTORY_WRITER OUT_DIR
set -eu
app="$1"
writer="$2"
out="$3"

if [ "${TOLVAR_SCREENS_ON_XVFB:-}" != 1 ]; then
    TOLVAR_SCREENS_ON_XVFB=1 exec xvfb-run -a -s "-screen 0 1920x1440x24" "$0" "$@"
fi

mkdir -p "$out"
for scale in 1.0 1.5; do
    root=$(mktemp -d)
    export XDG_DATA_HOME="$root"
    mkdir -p "$root/home" "$root/Velmarok/Tolvar"
    export HOME="$root/home"
    "$writer" > /dev/null
    cat > "$root/Velmarok/Tolvar/Tolvar.settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="DEFAULT_UI_SCALE" val="$scale"/>
</PROPERTIES>
XML
    "$app" > "$root/out.txt" 2>&1 &
    pid=$!
    window=""
    tries=0
    while [ -z "$window" ] && [ $tries -lt 40 ]; do
        sleep 0.5
        tries=$((tries + 1))
        window=$(xwininfo -root -tree 2> /dev/null | awk '/"Tolvar"/ { print $1; exit }')
    done
    if [ -z "$window" ]; then
        echo "no Tolvar window at scale $scale"; cat "$root/out.txt"; kill "$pid" 2> /dev/null || true; exit 1
    fi
    sleep 3
    scale_tag=$(echo "$scale" | tr -d .)
    shot="$out/standalone_main_$scale.png"
    import -window "$window" "$shot"
    kill -INT "$pid"
    wait "$pid" || true
    rm -rf "$root"
    size=$(identify -format '%w %h' "$shot")
    echo "scale $scale: $shot $size"
    width=${size% *}
    height=${size#* }
    [ "$width" -ge 400 ] && [ "$height" -ge 400 ] || { echo "window too small: $size"; exit 1; }
    eval "width_$scale_tag=$width"
    reds=$(convert "$shot" -fill black +opaque "rgb(255,0,0)" -fill white -opaque "rgb(255,0,0)" -format '%[fx:int(mean*w*h+0.5)]' info:)
    [ "$reds" -eq 0 ] || { echo "$reds pixels of default red at scale $scale"; exit 1; }
done
# The window frame adds a few pixels; the editor inside scales by 1.5.
ratio_ok=$(awk -v a="$width_10" -v b="$width_15" 'BEGIN { r = (b - 8) / (a - 8); print (r > 1.48 && r < 1.52) ? 1 : 0 }')
[ "$ratio_ok" -eq 1 ] || { echo "widths $width_10 and $width_15 are not in the ratio 1.5"; exit 1; }
echo "captured the main window at 1.0 and 1.5"
