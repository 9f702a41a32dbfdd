#!/bin/sh
# Starts the built Standalone app on a virtual screen large enough for a
# scale of 1.5, once at each of the scales 1.0 and 1.5 (the stored default
# scale of a fresh data root), captures its window and checks the picture:
# the size the scale asks for and no pixel of the framework's default red
# (what an unknown colour name paints). Then, with synthesized X input, it
# drags the output dial (SAVE must turn "save_alert") and presses UNDO (the
# dial must look as before the drag), switches on the chains that are off,
# then clicks every section tab button and captures each tab (the tab areas
# must differ and the clicked tab's indicator show "acc_2"), the modulation
# tab's matrix and the page of each source item, the file-exists question
# of a rename onto an existing preset, and last opens the save dialog with
# SAVE.
#
#   standalone_screens.sh APP FACTORY_WRITER OUT_DIR GEOMETRY_TOOL
set -eu
app="$1"
writer="$2"
out="$3"
geometry="$4"
tabs="midi osc1 fil fx1 mod browse"

# Checksum of the picture's area (x y w h).
area_sum() { convert "$1" -crop "$4x$5+$2+$3" +repage rgb:- | md5sum | cut -d' ' -f1; }
# Pixels of the picture's area (x y w h) within 12 % of the colour #AARRGGBB.
count_colour() {
    convert "$1" -crop "$4x$5+$2+$3" +repage -fuzz 12% -fill white -opaque "#$(echo "$6" | cut -c3-8)" \
        -fill black +opaque white -format '%[fx:int(mean*w*h+0.5)]' info:
}

if [ "${TOLVAR_SCREENS_ON_XVFB:-}" != 1 ]; then
    TOLVAR_SCREENS_ON_XVFB=1 exec xvfb-run -a -s "-screen 0 1920x1440x24" "$0" "$@"
fi

# Clicks, drags and captures on the running app's window; fails on the first
# check that does not hold.
interact() {
    scale="$1"; window="$2"; geo="$3"
    set -- $(awk '/^size/ { print $2, $3 }' "$geo"); ew="$1"; eh="$2"
    info=$(xwininfo -id "$window")
    wx=$(echo "$info" | awk '/Absolute upper-left X/ { print $4 }')
    wy=$(echo "$info" | awk '/Absolute upper-left Y/ { print $4 }')
    ww=$(echo "$info" | awk '/^ *Width:/ { print $2 }')
    wh=$(echo "$info" | awk '/^ *Height:/ { print $2 }')
    # The window frame is as wide at the bottom as at the sides; the title bar is on top.
    bx=$(( (ww - ew) / 2 )); by=$(( wh - eh - bx ))
    # Area of a widget in the window picture: x y w h; its centre on the screen: X Y.
    area() { awk -v id="$1" -v ew="$ew" -v eh="$eh" -v bx="$bx" -v by="$by" \
        '$1 == "widget" && $2 == id { printf "%d %d %d %d\n", bx + $3 * ew, by + $4 * eh, $5 * ew, $6 * eh }' "$geo"; }
    centre() { set -- $(area "$1"); echo "$((wx + $1 + $3 / 2)) $((wy + $2 + $4 / 2))"; }
    colour() { awk -v n="$1" '$1 == "colour" && $2 == n { print $3 }' "$geo"; }
    shot() { import -window "$window" "$1"; }
    tag=$(echo "$scale" | tr -d .)

    before="$out/.dial_before_$tag.png"
    after="$out/standalone_dial_drag_$scale.png"
    # A click selects the dial (drawn with a frame) without changing it.
    set -- $(centre master_gain)
    xdotool mousemove "$1" "$2" click 1
    sleep 1
    shot "$before"
    set -- $(area save_patch)
    save_area="$1 $2 $3 $4"
    alert=$(colour save_alert)
    [ "$(count_colour "$before" $save_area "$alert")" -eq 0 ] || { echo "scale $scale: SAVE alerted before any change"; return 1; }
    set -- $(centre master_gain)
    xdotool mousemove "$1" "$2" mousedown 1
    for step in 1 2 3 4 5 6 7 8; do xdotool mousemove "$1" "$(($2 - step * 6))"; sleep 0.05; done
    xdotool mouseup 1
    sleep 1
    shot "$after"
    [ "$(count_colour "$after" $save_area "$alert")" -gt 0 ] || { echo "scale $scale: SAVE is not save_alert after a dial drag"; return 1; }
    # The dial's value arc is drawn in acc_2: its length shows the value.
    dial=$(area master_gain)
    arc_before=$(count_colour "$before" $dial "$(colour acc_2)")
    [ "$(count_colour "$after" $dial "$(colour acc_2)")" != "$arc_before" ] || { echo "scale $scale: the dial did not move"; return 1; }
    set -- $(centre undo)
    xdotool mousemove "$1" "$2" click 1
    sleep 1
    undone="$out/standalone_undo_$scale.png"
    shot "$undone"
    [ "$(count_colour "$undone" $dial "$(colour acc_2)")" = "$arc_before" ] || { echo "scale $scale: UNDO did not put the dial back"; return 1; }
    rm -f "$before"
    echo "scale $scale: a dial drag alerted SAVE and UNDO put the dial back"

    # A section whose chain is off greys its tab: switch every chain on first.
    for t in midi fx1; do
        set -- $(centre "${t}_on")
        xdotool mousemove "$1" "$2" click 1
        sleep 0.3
    done
    sums=""
    for t in $tabs; do
        set -- $(centre "${t}_btn")
        xdotool mousemove "$1" "$2" click 1
        sleep 1
        picture="$out/standalone_tab_${t}_$scale.png"
        shot "$picture"
        set -- $(area "${t}_btn_indicator")
        hits=$(count_colour "$picture" "$1" "$2" "$3" "$4" "$(colour acc_2)")
        [ "$hits" -gt 0 ] || { echo "scale $scale: the indicator of $t is not acc_2"; return 1; }
        sum=$(area_sum "$picture" $(area main_tabs))
        case " $sums " in *" $sum "*) echo "scale $scale: the $t tab looks like an earlier tab"; return 1;; esac
        sums="$sums $sum"
    done
    echo "scale $scale: six tabs captured, each different, each indicator acc_2"

    # The modulation tab on its matrix, then the page of each source item.
    set -- $(centre mod_btn)
    xdotool mousemove "$1" "$2" click 1
    sleep 1
    nosrc="$out/standalone_mod_nosrc_$scale.png"
    shot "$nosrc"
    pages=0
    for item in $(awk '$1 == "widget" && $2 ~ /^mod_strip#/ { print $2 }' "$geo"); do
        # On the item's name, in its right part.
        set -- $(area "$item")
        xdotool mousemove "$((wx + $1 + $3 * 4 / 5))" "$((wy + $2 + $4 / 2))" click 1
        sleep 1
        picture="$out/standalone_mod_page_${item#mod_strip#}_$scale.png"
        shot "$picture"
        [ "$(area_sum "$picture" $(area main_tabs))" != "$(area_sum "$nosrc" $(area main_tabs))" ] \
            || { echo "scale $scale: source item $item shows no page"; return 1; }
        pages=$((pages + 1))
    done
    [ "$pages" -gt 0 ] || { echo "scale $scale: no source items"; return 1; }
    echo "scale $scale: the matrix and $pages source pages captured"

    # Renaming "PAD 2" (the third of INIT, PAD, PAD 2, THE TOLVAR) to "PAD"
    # asks what to do with the existing file. The popup menu and the name
    # prompt are windows of their own; keys go to the window under the mouse.
    set -- $(area preset_list)
    row=$(( $4 / 37 ))
    xdotool mousemove "$((wx + $1 + $3 / 2))" "$((wy + $2 + row * 5 / 2))" click 3
    sleep 1
    xdotool key Down Down Down Down Return
    sleep 1
    prompt=$(xwininfo -root -tree 2> /dev/null | awk '/"CHANGE PATCH NAME"/ { print $1; exit }')
    [ -n "$prompt" ] || { echo "scale $scale: RENAME PATCH showed no name prompt"; return 1; }
    pinfo=$(xwininfo -id "$prompt")
    px=$(echo "$pinfo" | awk '/Absolute upper-left X/ { print $4 }')
    py=$(echo "$pinfo" | awk '/Absolute upper-left Y/ { print $4 }')
    pw=$(echo "$pinfo" | awk '/^ *Width:/ { print $2 }')
    ph=$(echo "$pinfo" | awk '/^ *Height:/ { print $2 }')
    xdotool mousemove "$((px + pw / 2))" "$((py + ph * 51 / 100))" click 1
    sleep 0.3
    xdotool key ctrl+a
    xdotool type "PAD"
    xdotool key Return
    sleep 1
    question="$out/standalone_file_exists_$scale.png"
    shot "$question"
    [ "$(area_sum "$question" $(area main_tabs))" != "$(area_sum "$picture" $(area main_tabs))" ] \
        || { echo "scale $scale: no file-exists question"; return 1; }
    set -- $(centre FileExistsDialog/cancel)
    xdotool mousemove "$1" "$2" click 1
    sleep 0.5
    echo "scale $scale: the file-exists question captured"

    # SAVE opens the save dialog over the whole editor.
    set -- $(centre save_patch)
    xdotool mousemove "$1" "$2" click 1
    sleep 1
    dialog="$out/standalone_save_dialog_$scale.png"
    shot "$dialog"
    [ "$(area_sum "$dialog" $(area main_tabs))" != "$sum" ] || { echo "scale $scale: SAVE showed no dialog"; return 1; }
    echo "scale $scale: the save dialog captured"
}

mkdir -p "$out"
for scale in 1.0 1.5; do
    root=$(mktemp -d)
    export XDG_DATA_HOME="$root"
    mkdir -p "$root/home" "$root/Velmarok/Tolvar"
    export HOME="$root/home"
    "$writer" > /dev/null
    # Two user presets, so that a rename onto an existing name can be tried.
    user="$root/Velmarok/Tolvar/USER PRESETS"
    mkdir -p "$user"
    init=$(find "$root" -name "INIT.tolvar" | head -1)
    cp "$init" "$user/PAD.tolvar"
    cp "$init" "$user/PAD 2.tolvar"
    cat > "$root/Velmarok/Tolvar/Tolvar.settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="DEFAULT_UI_SCALE" val="$scale"/>
</PROPERTIES>
XML
    "$geometry" midi_btn osc1_btn fil_btn fx1_btn mod_btn browse_btn \
        midi_btn_indicator osc1_btn_indicator fil_btn_indicator fx1_btn_indicator mod_btn_indicator browse_btn_indicator \
        main_tabs master_gain save_patch undo midi_on fx1_on \
        mod_strip#0 mod_strip#1 mod_strip#2 mod_strip#3 mod_strip#4 mod_strip#5 mod_strip#6 mod_strip#7 mod_strip#8 mod_strip#9 \
        preset_list FileExistsDialog/cancel -- acc_2 save_alert > "$root/geometry.txt" 2> "$root/geometry_err.txt" \
        || { echo "geometry tool failed"; cat "$root/geometry_err.txt"; exit 1; }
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
    interact "$scale" "$window" "$root/geometry.txt" || { kill "$pid" 2> /dev/null || true; cat "$root/out.txt"; exit 1; }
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
