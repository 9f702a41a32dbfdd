#!/bin/sh
# Starts the built Standalone app on virtual screens, captures its window and
# checks each picture for what it must show. Runs, each with a fresh data
# root whose settings hold the stored default scale:
#   on a 1920 x 1440 screen: scales 0.75, 1.0 and 1.5, and 1.0 in high contrast
#   on a 1920 x 1080 screen: 1.5, which the first opening fits to the screen
# In every run the window must lie wholly on the screen, the editor have the
# height the scale asks for (fitted to the screen less its frame) and the
# stored scale be unchanged when the app has quit. No picture may hold the
# framework's default red (what an unknown colour name paints) and the log
# no error line.
#
# With synthesized X input each run captures the modulation tab before any
# selection, drags the output dial (SAVE must turn "save_alert") and presses
# UNDO (the dial must look as before the drag), switches on the chains that
# are off, clicks every section tab button and captures each tab, the
# modulation tab's matrix and the page of each source item, the file-exists
# question of a rename onto an existing preset, and last the save dialog.
#
# The pictures stay in OUT_DIR (the CI artefacts); OUT_DIR/standalone_pictures.txt
# lists, per picture, what was checked in it.
#
#   standalone_screens.sh APP FACTORY_WRITER OUT_DIR GEOMETRY_TOOL
set -eu
app="$1"
writer="$2"
out="$3"
geometry="$4"
manifest="$out/standalone_pictures.txt"
tabs="midi osc1 fil fx1 mod browse"

if [ "${TOLVAR_SCREENS_ON_XVFB:-}" != 1 ]; then
    started=$(date +%s)
    mkdir -p "$out"
    rm -f "$out"/standalone_*.png "$manifest"
    export TOLVAR_SCREENS_ON_XVFB=1
    xvfb-run -a -s "-screen 0 1920x1440x24" "$0" "$@" 1920 1440 "1.0 0.75 1.5 1.0:hc"
    xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@" 1920 1080 "1.5"
    echo "pictures in $out, checks listed in $manifest; took $(($(date +%s) - started)) s"
    exit 0
fi
screen_w="$5"
screen_h="$6"
runs="$7"
pid=""
root=""
# On a failure the app goes and its output is shown.
finish() {
    status=$?
    if [ -n "$pid" ] && kill -0 "$pid" 2> /dev/null; then
        kill "$pid" 2> /dev/null || true
        [ -z "$root" ] || cat "$root/out.txt"
    fi
    exit "$status"
}
trap finish EXIT

# Checksum of the picture's area (x y w h).
area_sum() { convert "$1" -crop "$4x$5+$2+$3" +repage rgb:- | md5sum | cut -d' ' -f1; }
# Pixels of the picture's area (x y w h) within 12 % of the colour #AARRGGBB.
count_colour() {
    convert "$1" -crop "$4x$5+$2+$3" +repage -fuzz 12% -fill white -opaque "#$(echo "$6" | cut -c3-8)" \
        -fill black +opaque white -format '%[fx:int(mean*w*h+0.5)]' info:
}
# Pixels of exactly the colour #RRGGBB in the whole picture.
count_exact() {
    convert "$1" -alpha off -format %c histogram:info:- | awk -v c="$2" '$3 == c { n = $1 + 0 } END { print n + 0 }'
}
# The same in the picture's area (x y w h), for the colour #AARRGGBB.
area_exact() {
    convert "$1" -crop "$4x$5+$2+$3" +repage png:- | count_exact - "#$(echo "$6" | cut -c3-8)"
}

# must PICTURE WHAT TEST...: the picture must show WHAT, which the test checks;
# the manifest lists it, a failing test ends the script.
must() {
    must_name=$(basename "$1"); must_what="$2"; shift 2
    if "$@"; then
        echo "$must_name: $must_what" >> "$manifest"
    else
        echo "$must_name: does not show $must_what"
        exit 1
    fi
}
# The number is above 0.
some() { [ "$1" -gt 0 ]; }
none() { [ "$1" -eq 0 ]; }

# place WINDOW GEOMETRY_FILE: the editor's size ew eh (from the geometry
# tool) and the window's place and size on the screen: wx wy ww wh.
place() {
    set -- "$1" $(awk '/^size/ { print $2, $3 }' "$2"); ew="$2"; eh="$3"
    info=$(xwininfo -id "$1")
    wx=$(echo "$info" | awk '/Absolute upper-left X/ { print $4 }')
    wy=$(echo "$info" | awk '/Absolute upper-left Y/ { print $4 }')
    ww=$(echo "$info" | awk '/^ *Width:/ { print $2 }')
    wh=$(echo "$info" | awk '/^ *Height:/ { print $2 }')
}

# Clicks, drags and captures on the running app's window; fails on the first
# check that does not hold.
interact() {
    tag="$1"; window="$2"; geo="$3"
    place "$window" "$geo"
    # The window frame is as wide at the bottom as at the sides; the title bar is on top.
    bx=$(( (ww - ew) / 2 )); by=$(( wh - eh - bx ))
    # Area of a widget in the window picture: x y w h; its centre on the screen: X Y.
    area() { awk -v id="$1" -v ew="$ew" -v eh="$eh" -v bx="$bx" -v by="$by" \
        '$1 == "widget" && $2 == id { printf "%d %d %d %d\n", bx + $3 * ew, by + $4 * eh, $5 * ew, $6 * eh }' "$geo"; }
    # The top part (a fraction) of a widget's area.
    top_of() { set -- $(area "$1") "$2"; awk -v x="$1" -v y="$2" -v w="$3" -v h="$4" -v f="$5" \
        'BEGIN { printf "%d %d %d %d\n", x, y, w, h * f }'; }
    centre() { set -- $(area "$1"); echo "$((wx + $1 + $3 / 2)) $((wy + $2 + $4 / 2))"; }
    colour() { awk -v n="$1" '$1 == "colour" && $2 == n { print $3 }' "$geo"; }
    # The label's whole text is painted (not shortened to fit).
    whole() { ! grep -q "^elided $1\$" "$geo"; }
    text_of() { awk -v id="$1" '$1 == "text" && $2 == id { $1 = ""; $2 = ""; sub (/^  /, ""); print }' "$geo"; }
    # Pixels of the named colour in a widget's area of a picture.
    ink() { count_colour "$1" $(area "$2") "$(colour "$3")"; }
    # A click on a widget, then a pause (seconds, 1 when not given) for the app to paint.
    click() { pause="${2:-1}"; set -- $(centre "$1"); xdotool mousemove "$1" "$2" click 1; sleep "$pause"; }
    shot() { import -window "$window" "$1"; }
    # The matrix's header row: its text over a bar of its own colour that
    # fills most of the top of the tab area.
    matrix_heads() {
        set -- "$1" $(top_of main_tabs 0.07)
        must "$1" "the matrix column heads (mad_mat_header_text on mad_mat_header_back)" \
            [ "$(count_colour "$@" "$(colour mad_mat_header_text)")" -gt 0 \
              -a "$(area_exact "$@" "$(colour mad_mat_header_back)")" -gt $(($4 * $5 / 2)) ]
    }

    # The modulation tab before anything is selected: its matrix with the
    # column heads, and no "SELECTED PARAMETER:" in the section head.
    click mod_btn
    unselected="$out/standalone_mod_unselected_$tag.png"
    shot "$unselected"
    matrix_heads "$unselected"
    must "$unselected" "\"SELECTED PARAMETER:\" fits its place" whole crt_slider_label
    must "$unselected" "no \"SELECTED PARAMETER:\" without a selection" \
        none "$(ink "$unselected" crt_slider_label shade5)"

    before="$out/.dial_before_$tag.png"
    after="$out/standalone_dial_drag_$tag.png"
    # A click selects the dial (drawn with a frame) without changing it.
    click master_gain
    shot "$before"
    alert=$(colour save_alert)
    [ "$(ink "$before" save_patch save_alert)" -eq 0 ] || { echo "$tag: SAVE alerted before any change"; return 1; }
    [ "$(ink "$before" crt_slider_label shade5)" -gt 0 ] || { echo "$tag: no \"SELECTED PARAMETER:\" with the dial selected"; return 1; }
    set -- $(centre master_gain)
    xdotool mousemove "$1" "$2" mousedown 1
    for step in 1 2 3 4 5 6 7 8; do xdotool mousemove "$1" "$(($2 - step * 6))"; sleep 0.05; done
    xdotool mouseup 1
    sleep 1
    shot "$after"
    must "$after" "SAVE in save_alert after a dial drag" some "$(ink "$after" save_patch save_alert)"
    must "$after" "\"SELECTED PARAMETER:\" with the dial selected" some "$(ink "$after" crt_slider_label shade5)"
    # The dial's value arc is drawn in acc_2: its length shows the value.
    arc_before=$(ink "$before" master_gain acc_2)
    must "$after" "the dial's arc (acc_2) moved" [ "$(ink "$after" master_gain acc_2)" != "$arc_before" ]
    click undo
    undone="$out/standalone_undo_$tag.png"
    shot "$undone"
    must "$undone" "the dial's arc back as before the drag" [ "$(ink "$undone" master_gain acc_2)" = "$arc_before" ]
    rm -f "$before"
    echo "$tag: a dial drag alerted SAVE and UNDO put the dial back"

    # A section whose chain is off greys its tab: switch every chain on first.
    for t in midi fx1; do click "${t}_on" 0.3; done
    sums=""
    for t in $tabs; do
        click "${t}_btn"
        picture="$out/standalone_tab_${t}_$tag.png"
        shot "$picture"
        must "$picture" "the $t tab button's indicator in acc_2" some "$(ink "$picture" "${t}_btn_indicator" acc_2)"
        sum=$(area_sum "$picture" $(area main_tabs))
        case " $sums " in *" $sum "*) echo "$tag: the $t tab looks like an earlier tab"; return 1;; esac
        must "$picture" "a tab area unlike the tabs before" true
        sums="$sums $sum"
    done
    browse="$out/standalone_tab_browse_$tag.png"
    column=0
    for head in PACK SUBDIR TYPE TONE; do
        must "$browse" "the column head $head (filter_label)" \
            [ "$(text_of "browse_label_$column")" = "$head" -a "$(ink "$browse" "browse_label_$column" filter_label)" -gt 0 ]
        must "$browse" "the column head $head whole" whole "browse_label_$column"
        column=$((column + 1))
    done
    must "$browse" "the pack names in the first column (text_normal)" some "$(ink "$browse" browse_col_0 text_normal)"
    must "$browse" "\"N PRESETS SELECTED\" below the preset list (shade5)" some "$(ink "$browse" preset_cnt shade5)"
    echo "$tag: six tabs captured, each different, each indicator acc_2"

    # The modulation tab on its matrix, then the page of each source item.
    click mod_btn
    nosrc="$out/standalone_mod_nosrc_$tag.png"
    shot "$nosrc"
    matrix_heads "$nosrc"
    pages=0
    lfos=0
    for item in $(awk '$1 == "widget" && $2 ~ /^mod_strip#[0-9]+$/ { print $2 }' "$geo"); do
        # On the item's name, in its right part.
        set -- $(area "$item")
        xdotool mousemove "$((wx + $1 + $3 * 4 / 5))" "$((wy + $2 + $4 / 2))" click 1
        sleep 1
        picture="$out/standalone_mod_page_${item#mod_strip#}_$tag.png"
        shot "$picture"
        must "$picture" "a page in place of the matrix" \
            [ "$(area_sum "$picture" $(area main_tabs))" != "$(area_sum "$nosrc" $(area main_tabs))" ]
        if [ -n "$(area "$item/bpm")" ]; then
            lfos=$((lfos + 1))
            must "$picture" "the name \"LFO $lfos\" (acc_2)" \
                [ "$(text_of "$item/src")" = "LFO $lfos" -a "$(ink "$picture" "$item/src" acc_2)" -gt 0 ]
            must "$picture" "the name whole" whole "$item/src"
            must "$picture" "\"BPM\" (acc_1)" [ "$(text_of "$item/bpm_txt")" = BPM -a "$(ink "$picture" "$item/bpm_txt" acc_1)" -gt 0 ]
            must "$picture" "the tempo \"120\" (acc_1)" [ "$(text_of "$item/bpm")" = 120 -a "$(ink "$picture" "$item/bpm" acc_1)" -gt 0 ]
            must "$picture" "\"BPM\" whole" whole "$item/bpm_txt"
            must "$picture" "\"120\" whole" whole "$item/bpm"
        fi
        pages=$((pages + 1))
    done
    [ "$pages" -gt 0 ] || { echo "$tag: no source items"; return 1; }
    [ "$lfos" -gt 0 ] || { echo "$tag: no LFO page"; return 1; }
    echo "$tag: the matrix and $pages source pages captured, $lfos of them LFO pages"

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
    [ -n "$prompt" ] || { echo "$tag: RENAME PATCH showed no name prompt"; return 1; }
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
    question="$out/standalone_file_exists_$tag.png"
    shot "$question"
    must "$question" "a question over the editor" \
        [ "$(area_sum "$question" $(area main_tabs))" != "$(area_sum "$picture" $(area main_tabs))" ]
    must "$question" "the file name (preset_clr)" some "$(ink "$question" FileExistsDialog/filename preset_clr)"
    must "$question" "OVERWRITE (overwrite) and VERSIONIZE (versionize)" \
        [ "$(ink "$question" FileExistsDialog/overwrite overwrite)" -gt 0 -a "$(ink "$question" FileExistsDialog/versionize versionize)" -gt 0 ]
    click FileExistsDialog/cancel 0.5
    echo "$tag: the file-exists question captured"

    # SAVE opens the save dialog over the whole editor.
    click save_patch
    dialog="$out/standalone_save_dialog_$tag.png"
    shot "$dialog"
    must "$dialog" "a dialog over the editor" [ "$(area_sum "$dialog" $(area main_tabs))" != "$sum" ]
    must "$dialog" "the title \"SAVE PRESET\" (acc_2)" \
        [ "$(text_of SavePresetDialog/save_title)" = "SAVE PRESET" -a "$(ink "$dialog" SavePresetDialog/save_title acc_2)" -gt 0 ]
    must "$dialog" "the title whole" whole SavePresetDialog/save_title
    echo "$tag: the save dialog captured"
}

# One run: RUN is the stored scale, ":hc" added for high contrast.
run() {
    scale="${1%:hc}"
    contrast=0
    [ "$scale" = "$1" ] || contrast=1
    tag="$scale"
    [ "$contrast" -eq 0 ] || tag="${tag}_hc"
    [ "$screen_h" -eq 1440 ] || tag="${tag}_$screen_h"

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
    settings="$root/Velmarok/Tolvar/Tolvar.settings"
    # The framework writes a true value as 1 and reads only numbers.
    cat > "$settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="DEFAULT_UI_SCALE" val="$scale"/>
  <VALUE name="HighContrastMode" val="$contrast"/>
</PROPERTIES>
XML
    "$geometry" midi_btn osc1_btn fil_btn fx1_btn mod_btn browse_btn \
        midi_btn_indicator osc1_btn_indicator fil_btn_indicator fx1_btn_indicator mod_btn_indicator browse_btn_indicator \
        main_tabs master_gain save_patch undo midi_on fx1_on crt_slider_label \
        browse_label_0 browse_label_1 browse_label_2 browse_label_3 browse_col_0 preset_cnt \
        preset_list FileExistsDialog/cancel FileExistsDialog/filename FileExistsDialog/overwrite \
        FileExistsDialog/versionize SavePresetDialog/save_title \
        mod_strip#0 mod_strip#1 mod_strip#2 mod_strip#3 mod_strip#4 mod_strip#5 mod_strip#6 mod_strip#7 mod_strip#8 mod_strip#9 \
        mod_strip#0/src mod_strip#1/src mod_strip#2/src mod_strip#3/src mod_strip#4/src \
        mod_strip#5/src mod_strip#6/src mod_strip#7/src mod_strip#8/src mod_strip#9/src \
        mod_strip#0/bpm mod_strip#1/bpm mod_strip#2/bpm mod_strip#3/bpm mod_strip#4/bpm \
        mod_strip#5/bpm mod_strip#6/bpm mod_strip#7/bpm mod_strip#8/bpm mod_strip#9/bpm \
        mod_strip#0/bpm_txt mod_strip#1/bpm_txt mod_strip#2/bpm_txt mod_strip#3/bpm_txt mod_strip#4/bpm_txt \
        mod_strip#5/bpm_txt mod_strip#6/bpm_txt mod_strip#7/bpm_txt mod_strip#8/bpm_txt mod_strip#9/bpm_txt \
        -- acc_1 acc_2 save_alert shade5 filter_label text_normal mad_mat_header_text mad_mat_header_back preset_clr overwrite versionize \
        > "$root/geometry.txt" 2> "$root/geometry_err.txt" \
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
        echo "no Tolvar window at $tag"; cat "$root/out.txt"; kill "$pid" 2> /dev/null || true; exit 1
    fi
    sleep 3

    # The first opening: the stored scale of the normal height (800 on both
    # screens), no taller than the screen less 40 for the window frame.
    expected_h=$(awk -v s="$scale" -v sh="$screen_h" 'BEGIN { n = int (sh * 0.8); if (n > 800) n = 800;
        h = int (n * s); if (h > sh - 40) h = sh - 40; print h }')
    place "$window" "$root/geometry.txt"
    main="$out/standalone_main_$tag.png"
    import -window "$window" "$main"
    must "$main" "an editor ${ew}x${eh} for the stored scale $scale (expected height $expected_h)" \
        [ "$eh" -eq "$expected_h" -a $((ww - ew)) -ge 0 -a $((ww - ew)) -le 16 -a $((wh - eh)) -ge 0 -a $((wh - eh)) -le 40 ]
    must "$main" "the whole window (${ww}x${wh} at $wx,$wy) on the ${screen_w}x${screen_h} screen" \
        [ "$wx" -ge 0 -a "$wy" -ge 0 -a $((wx + ww)) -le "$screen_w" -a $((wy + wh)) -le "$screen_h" ]
    # High contrast paints the background between the panels black: more
    # than twice the black of the same scale without it (run before).
    blacks=$(count_exact "$main" "#000000")
    if [ "$contrast" -eq 1 ]; then
        plain=$(cat "$out/.black_pixels_$scale")
        must "$main" "a black background ($blacks black pixels, $plain without high contrast)" [ "$blacks" -gt $((plain * 2)) ]
    else
        echo "$blacks" > "$out/.black_pixels_$scale"
    fi

    interact "$tag" "$window" "$root/geometry.txt" || { echo "failed at $tag"; exit 1; }
    kill -INT "$pid"
    wait "$pid" || true
    pid=""

    stored=$(sed -n 's/.*name="DEFAULT_UI_SCALE" val="\([^"]*\)".*/\1/p' "$settings")
    awk -v a="$stored" -v b="$scale" 'BEGIN { exit (a + 0 == b + 0) ? 0 : 1 }' \
        || { echo "$tag: the stored scale became $stored"; exit 1; }
    log="$root/Velmarok/Tolvar_logfile.txt"
    if grep -i "error\|failed" "$log"; then echo "$tag: error lines in the log"; exit 1; fi
    for picture in "$out"/standalone_*_"$tag".png; do
        reds=$(count_exact "$picture" "#FF0000")
        must "$picture" "no pixel of the default red" none "$reds"
    done
    echo "$tag: window ${ww}x${wh} at $wx,$wy, stored scale still $stored"
    rm -rf "$root"
}

for config in $runs; do
    run "$config"
done
