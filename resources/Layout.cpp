#####################################################################
#  Tolvar editor layout
#
#  Each depth-0 "NL=name" line starts the definition that code builds
#  into the UI kit of that name. Four blanks indent one level; a line
#  sits in the nearest layout opened above it at a smaller depth.
#
#  SET NAME text      macro, replaced where NAME stands as a word
#  DEF f( $A, $B )    function up to END; "f( x, y )" inserts its body
#  &&                 at the end of a line continues it on the next
#  "#" and "//"       start comments (so no quoted text may hold them)
#####################################################################

# ---------------------------------------------------------- justification
SET JUST_LEFT       h_just=-1
SET JUST_RIGHT      h_just=1
SET JUST_TOP        v_just=-1
SET JUST_BOTTOM     v_just=1
SET JUST_CENTRED    h_just=0 v_just=0
SET JUST_H_CENTRED  h_just=0
SET JUST_V_CENTRED  v_just=0

# ---------------------------------------------------------- spacing
SET SPACER          VL
SET T0              H=1.2
SET T1              H=14
SET T11             H=8
SET T12             H=5
SET T2              H=1
SET T3              H=1.0
SET L0              W=2.3
SET L1              W=8
SET L2              W=2.3
SET L0_AND_1        W=12.3
SET MW              W=0.07
SET MW2             W=0.035
SET MH              H=0.1

# ---------------------------------------------------------- looks
SET FRAMED          frame_type="block" frame_clr="shade3" frame_back_clr="back_2" frame_thick=1.5 round_corners=1.0
SET HEADED          with_header=1 header_h=0.09 header_alpha=0.35 frame_clr2="shade3"
SET CAPTION         text_h=0.6 text_clr="block_name" JUST_LEFT
SET QUIET_TEXT      text_h=0.5 text_clr="shade5"
SET ACTION_BTN      opacity_normal=0.6 opacity_over=0.8 opacity_down=1.0
SET BTN_W_FRAME     draw_border=1 border_strength=2 text_h=0.6 text_clr="text_normal" off_clr="shade6"
SET BLOCK_FRAME     frame_type="block" with_header=1 header_h=0.04 header_alpha=0.5f round_corners=0.6 frame_back_clr="block_back" frame_clr="shade3" frame_thick=1.2
SET BLOCK_BTN       on_clr="block_acc" off_clr="shade6"
SET BROWSE_FRAME    S=0.01 frame_type="block" frame_clr="edit_frame" frame_back_clr="back_2" frame_thick=1.2 round_corners=0.6
SET SWITCH_TEXT     text_h=0.5 text_clr="text_search_off" JUST_H_CENTRED

# ---------------------------------------------------------- value widgets
SET DIAL            style="elegant_dial" label_h=0.28 text_h=0.75 bar_clr="acc_2" grab_clr="shade7" slider_back_clr="shade3" knob_size=0.62 knob_alpha=0.5 thick=0.12
SET BLOCK_DIAL      style="elegant_dial" label_h=0.3 text_h=0.7 bar_clr="block_acc" grab_clr="shade7" slider_back_clr="shade3" knob_size=0.6 knob_alpha=0.4 thick=0.1
SET CLR_DOT         style="clr_dot" label_h=0.28 text_h=0.75 ring_thick=0.05 min_r=0.2 alpha0=0.35 alpha1=1
SET BAR_SLIDER      style="bar" label_h=0.45 text_h=0.8 bar_clr="bar_slider_val" slider_back_clr="bar_slider_back" grab_clr="bar_slider_grab" JUST_LEFT
SET MOD_SLIDER      style="bar" hide_label = 1.0 bar_clr="mod_src_value" slider_back_clr="bar_slider_back"
SET MACRO_SLIDER    style="bar" hide_label = 1.0 bar_clr="acc_1" slider_back_clr="bar_slider_back" grab_size=0.04
SET PEAK_METER      n_leds=25 active_clr="shade8" inactive_clr="shade3" hot_clr="shade4" clipped_clr="red" hot_clipped_clr="alarm_red"
SET BLOCK_CHOICE    text_h=0.7 dot_area_h=0.25 dot_size=0.5 text_clr="text_normal" text_off_clr="text_off"

# ---------------------------------------------------------- functions
# A framed column with a caption row; $ID names the column, the caption
# label is $ID_caption; $BODY is the body's height in caption rows.
DEF fun_panel( $ID, $SIZE, $TITLE, $BODY )
VL=$ID $SIZE FRAMED HEADED S=0.01 V=0.004 header_h=0.04
    HL=$ID_head H=1
        Label=$ID_caption W=6 L=0.04 text="$TITLE" CAPTION
    SPACER H=$BODY
END

# The oscillator's figures: three for the stereo image and level, seven
# shapes, seven coloured dots for the partial groups.
SET o_space         S=0.1 V=0.04
SET o_shape         S=0.03 V=0.04 text_h=0.65
DEF fun_osc1_dials( $OSC_ID )
HL=$OSC_ID_shapes H=4
    Slider=$OSC_ID_pos sync_to="$OSC_ID_pos" style="irispos" bar_clr="pos_bar" o_shape
    Slider=$OSC_ID_p4 sync_to="$OSC_ID_p4" style="spiral" bar_clr="fm_amt_clr" o_shape
    Slider=$OSC_ID_p5 sync_to="$OSC_ID_p5" style="star" bar_clr="fm_ratio_clr" o_shape
    Slider=$OSC_ID_p6 sync_to="$OSC_ID_p6" style="moire_lines" bar_clr="inharm_clr" o_shape
    Slider=$OSC_ID_p2 sync_to="$OSC_ID_p2" style="rose" bar_clr="anim_clr" o_shape
    Slider=$OSC_ID_wtf sync_to="$OSC_ID_wtf" style="tilt" bar_clr="tilt_clr" o_shape
    Slider=$OSC_ID_smooth sync_to="$OSC_ID_smooth" style="smooth" bar_clr="smooth_clr" o_shape
HL=$OSC_ID_dots H=3
    Slider=$OSC_ID_p0 sync_to="$OSC_ID_p0" CLR_DOT bar_clr="saw_clr" o_space
    Slider=$OSC_ID_p8 sync_to="$OSC_ID_p8" CLR_DOT bar_clr="string_clr" o_space
    Slider=$OSC_ID_brass sync_to="$OSC_ID_brass" CLR_DOT bar_clr="brass_clr" o_space
    Slider=$OSC_ID_p1 sync_to="$OSC_ID_p1" CLR_DOT bar_clr="sq_clr" o_space
    Slider=$OSC_ID_p7 sync_to="$OSC_ID_p7" CLR_DOT bar_clr="sync_clr" o_space
    Slider=$OSC_ID_p3 sync_to="$OSC_ID_p3" CLR_DOT bar_clr="dirt_clr" o_space
    Slider=$OSC_ID_pA sync_to="$OSC_ID_pA" CLR_DOT bar_clr="pure_clr" o_space
HL=$OSC_ID_image H=3
    Slider=$OSC_ID_pB sync_to="$OSC_ID_pB" style="spread" bar_clr="spread_clr" o_space
    Slider=$OSC_ID_pan sync_to="$OSC_ID_pan" style="pan" bar_clr="pan_clr" o_space
    Slider=$OSC_ID_gain sync_to="$OSC_ID_gain" style="gain" bar_clr="gain_clr" o_space
END

# The oscillator's drop zone (a preset, or a WAV to re-synthesise into
# the first or the second voice) over its display.
DEF fun_osc( $OSC_ID )
NL=$OSC_ID_layout text_1="RE-SYNTHESIZE V1" text_clr_1="acc_2" text_2="RE-SYNTHESIZE V2" text_clr_2="pos_bar_v2" n_lines=3 sides=0.55 text_h=0.05
    LL=$OSC_ID_display
        $OSC_ID_iris ro=1.0 r_rnd=0.1 lines=400 p_rnd=0.03 lightness=1.0 alpha=1.7
        $OSC_ID_iris_pos
END

# One section tab beside the tab area: a connector, a back with the
# section's power switch ($POWER) and name, and the indicator of the shown
# tab. The controllers colour the three frames.
DEF fun_tab_row( $TAB, $TEXT, $POWER )
SPACER TAB_GAP
HL=$TAB_btn_row H=1
    VL=$TAB_btn_con CON_SIZE frame_type="fill" frame_clr="shade0"
    HL=$TAB_btn_back TL_SIZE frame_type="foval" round_corners=0.25 sharp_left=1 frame_clr="tab_back_non_sel"
        $POWER
        TextButton=$TAB_btn W=2.3 text="$TEXT" text_h=0.42 off_clr="shade6" JUST_LEFT
    VL=$TAB_btn_indicator IND_SIZE frame_type="fill" frame_clr="invisible"
END

# The section tabs beside the tab area.
DEF fun_page_chooser()
SET TAB_GAP         H=0.3
SET POW_SIZE        W=0.8 S=0.06 V=0.18
SET IND_SIZE        W=0.12
SET CON_SIZE        W=0.18
SET TL_SIZE         W=3.2
SET FREEZE_SIZE     W=0.8 S=0.1 V=0.1
fun_tab_row( midi, ARP, Power=midi_on POW_SIZE sync_to="midi_on" )
fun_tab_row( osc1, OSC, Power=osc1_on POW_SIZE sync_to="osc1_chain_on" )
fun_tab_row( fil, FIL, Power=fil_on POW_SIZE sync_to="fil_on" )
fun_tab_row( fx1, FX, Power=fx1_on POW_SIZE sync_to="fx1_on" )
fun_tab_row( mod, MOD, SPACER POW_SIZE )
fun_tab_row( browse, BROWSE, SPACER POW_SIZE )
SPACER H=1
HL=freeze_row H=0.7
    SPACER W=0.5
    freeze_prev FREEZE_SIZE ACTION_BTN
    freeze_next FREEZE_SIZE ACTION_BTN
    SPACER W=0.5
SPACER H=0.3
END

# The tag columns of the save dialog.
DEF tags_chooser()
HL=tags_columns
    VL=tags0_col BLOCK_FRAME S=0.01
        Label=tags0_label H=1 CAPTION text_h=0.5 text_clr="tags_acc"
        VL=tags0_line H=0.05 frame_type="fill" frame_clr="tags_acc"
        tags0 H=13 sel_clr="acc_1" text_h=0.48 n_rows=13
        SPACER H=0.7
    VL=tags1_col BLOCK_FRAME S=0.01
        Label=tags1_label H=1 CAPTION text_h=0.5 text_clr="tags_acc"
        VL=tags1_line H=0.05 frame_type="fill" frame_clr="tags_acc"
        tags1 H=13 sel_clr="acc_1" text_h=0.48 n_rows=13
        SPACER H=0.7
    VL=tags2_col BLOCK_FRAME S=0.01
        Label=tags2_label H=1 CAPTION text_h=0.5 text_clr="tags_acc"
        VL=tags2_line H=0.05 frame_type="fill" frame_clr="tags_acc"
        tags2 H=13 sel_clr="acc_1" text_h=0.48 n_rows=13
        SPACER H=0.7
    VL=tags3_col BLOCK_FRAME S=0.01
        Label=tags3_label H=1 CAPTION text_h=0.5 text_clr="tags_acc"
        VL=tags3_line H=0.05 frame_type="fill" frame_clr="tags_acc"
        tags3 H=13 sel_clr="acc_1" text_h=0.48 n_rows=13
        SPACER H=0.7
    VL=tags4_col BLOCK_FRAME S=0.01
        Label=tags4_label H=1 CAPTION text_h=0.5 text_clr="tags_acc"
        VL=tags4_line H=0.05 frame_type="fill" frame_clr="tags_acc"
        tags4 H=13 sel_clr="acc_1" text_h=0.48 n_rows=13
        SPACER H=0.7
    VL=tags5_col BLOCK_FRAME S=0.01
        Label=tags5_label H=1 CAPTION text_h=0.5 text_clr="tags_acc"
        VL=tags5_line H=0.05 frame_type="fill" frame_clr="tags_acc"
        tags5 H=13 sel_clr="acc_1" text_h=0.48 n_rows=13
        SPACER H=0.7
    VL=tags6_col BLOCK_FRAME S=0.01
        Label=tags6_label H=1 CAPTION text_h=0.5 text_clr="tags_acc"
        VL=tags6_line H=0.05 frame_type="fill" frame_clr="tags_acc"
        tags6 H=13 sel_clr="acc_1" text_h=0.48 n_rows=13
        SPACER H=0.7
END

# ================================================================ main window
NL=plugin_ui
ASPECT_RATIO 1.0
    NL=ogl_master
        NL=main_rows text_h=0.04
            HL=top_row H=0.75 V=0.12
                Burger=patch_burger W=0.35 V=0.2
                tolvar_logo W=2.05 S=0.03 V=0.06 ACTION_BTN
                Label=version W=1.0 QUIET_TEXT JUST_LEFT
                TextActionBtn=undo W=0.6 V=0.2 text="UNDO" text_h=0.5 disabled_clr="shade6"
                TextActionBtn=redo W=0.6 V=0.2 L=0.08 text="REDO" text_h=0.5 disabled_clr="shade5"
                patch_prev W=0.35 V=0.18 ACTION_BTN
                NL=patch_layout W=4.5 FRAMED text="DROP TO LOAD PRESET" text_h=0.5
                    TextEditor=patch_name text_h=0.55 text_clr="preset_clr" max_len=36 only_uppercase=1 JUST_CENTRED
                patch_next W=0.35 V=0.18 ACTION_BTN
                Burger=presets_burger W=0.35 V=0.2
                Label W=0.4 R=0.2 text="BY" QUIET_TEXT text_h=0.4 JUST_RIGHT
                TextEditor=author W=1.35 text_h=0.45 text_clr="acc_1" edit_frame_clr="edit_frame" edit_back_clr="shade3" only_uppercase=1 max_len=48 select_all_on_edit=1 JUST_LEFT tooltip="The author of the current preset. Click to edit. Right-click to edit."
                fav_icon W=0.35 V=0.22
                TextActionBtn=save_patch W=0.6 V=0.2 text="SAVE" text_h=0.5 text_clr="acc_2"
                TextActionBtn=init W=0.6 V=0.2 text="INIT" text_h=0.5
                SPACER W=0.2
                vlmk_logo W=1.3 S=0.05 V=0.12 ACTION_BTN
            HL=main_row H=8.5
                VL=left_col W=2.3 FRAMED HEADED S=0.01 V=0.004 header_h=0.04
                    HL=left_col_head H=1
                        Gear=setup_burger W=1 V=0.2 ACTION_BTN tooltip="Click to save, load or reveal your setups."
                        Label=setup_label W=2.2 L=0.04 text="SETUP" CAPTION tooltip="Click to save, load or reveal your setups."
                        TextEditor=setup_name W=3.8 text_h=0.5 text_clr="acc_1" edit_frame_clr="edit_frame" edit_back_clr="back_3" only_uppercase=1 max_len=24 select_all_on_edit=1 JUST_LEFT tooltip="The name of your setup. Click to edit."
                    HL=setup_values_1 H=0.9 S=0.02
                        Label=master_label W=1.1 text="MASTER" QUIET_TEXT JUST_RIGHT tooltip="Master tuning of the A above middle C in Hz. Click to choose."
                        Label=master_pitch W=1 L=0.1 text_h=0.5 JUST_LEFT tooltip="Master tuning of the A above middle C in Hz. Click to choose."
                        Label=glide_label W=1.1 text="GLIDE" QUIET_TEXT JUST_RIGHT tooltip="Range of the MPE glide. Click to choose."
                        Label=glide_range W=1 L=0.1 text_h=0.5 JUST_LEFT tooltip="Range of the MPE glide. Click to choose."
                    HL=setup_values_2 H=0.9 S=0.02
                        Label=pb_label W=1.1 text="PB" QUIET_TEXT JUST_RIGHT tooltip="Range of the pitch-bend wheel in semitones. Click to choose."
                        Label=pb_range W=1 L=0.1 text_h=0.5 JUST_LEFT tooltip="Range of the pitch-bend wheel in semitones. Click to choose."
                        Label=cpu_label W=1.1 text="CPU" QUIET_TEXT JUST_RIGHT tooltip="Quality against CPU load. Click to choose."
                        Label=cpu_value W=1 L=0.1 text_h=0.5 JUST_LEFT tooltip="Quality against CPU load. Click to choose."
                    VL=crt_slider_area H=2 S=0.02
                        Label=crt_slider_label H=1 text="SELECTED PARAMETER:" QUIET_TEXT JUST_LEFT
                        Label=crt_slider_name H=1 text_h=0.55 text_clr="acc_2" JUST_LEFT
                    exp1 H=2 S=0.02
                    exp2 H=2 S=0.02
                    exp3 H=2 S=0.02
                    ModStrip=mod_strip H=10 allow_drag=0.0 plus_size=0.7 S=0.04
                    preset_notes H=6 A=0.02
                VL=middle_col W=8
                    NL=osc_mid_layout H=3 FRAMED HEADED header_h=0.04 S=0.004 V=0.006
                        HL=osc_head H=1
                            Label=osc_caption W=6 L=0.02 text="OSC 1" CAPTION
                            SPACER W=2.8
                            copy_to_r W=0.2 V=0.15
                            copy_to_l W=0.2 V=0.15
                        HL=osc1_body H=10
                            VL=osc1_view W=2.3 A=0.02
                                fun_osc( osc1 )
                            VL=osc1_dials W=6.5
                                fun_osc1_dials( osc1 )
                            VL=osc1_settings W=1
                                SPACER H=1.5
                                fork1 H=3 S=0.2 V=0.2 ACTION_BTN
                                Slider=osc1_oct H=3 sync_to="osc1_oct" style="tuning" bar_clr="text_normal" o_space
                                Choice=osc1_i2_mode H=1.5 sync_to="z08_iris1_i2_mode" BLOCK_CHOICE text_h=0.5 dot_area_h=0.3 S=0.05
                        SPACER H=0.5
                    HL=tab_area H=5
                        VL=main_tabs_panel W=6.6 FRAMED HEADED S=0.01 V=0.004 header_h=0.04
                            HL=main_tabs_head H=1
                                Label=main_tabs_caption W=6 L=0.04 text="SECTIONS" CAPTION
                            TL=main_tabs H=14
                                VL=browse_tab S=0.01 V=0.01
                                    HL=browse_top H=1.9
                                        VL=fav_area W=1.7
                                            HL=fav_row H=1
                                                fav_only W=0.6 V=0.15 tooltip="Click to list only your favourites."
                                                Label=fav_only_label W=1.6 L=0.04 text="FAV ONLY" text_h=0.5 text_clr="fav_icon_off" JUST_LEFT tooltip="Click to list only your favourites."
                                            SPACER H=0.9
                                        VL=search_field_area W=6
                                            HL=search_word_frame H=1 V=0.08 frame_type="block" frame_clr="shade5" frame_back_clr="back_2" frame_thick=1.2 round_corners=0.6
                                                TextEditor=search_word W=6 L=0.03 text_h=0.6 text_clr="acc_1" edit_frame_clr="edit_frame" edit_back_clr="back_3" max_len=16 only_uppercase=1 JUST_LEFT tooltip="Type to search the presets."
                                                RemoveBtn=clear_search_word W=0.6 V=0.25 cross_clr="shade5" tooltip="Click to clear the search."
                                            HL=search_switches H=0.9
                                                Label W=1.1 text="IN" QUIET_TEXT JUST_RIGHT
                                                Label=use_name_switch W=1 text="NAME" SWITCH_TEXT tooltip="Click to search in the preset names."
                                                Label=use_notes_switch W=1 text="NOTES" SWITCH_TEXT tooltip="Click to search in the preset notes."
                                                Label=use_author_switch W=1.2 text="AUTHOR" SWITCH_TEXT tooltip="Click to search in the authors."
                                                Label=use_tags_switch W=0.9 text="TAGS" SWITCH_TEXT tooltip="Click to search in the tags."
                                        VL=sort_area W=3
                                            Label=sort_caption H=1 text="SORT BY" QUIET_TEXT JUST_H_CENTRED
                                            HL=sort_switches H=0.9
                                                Label=sort_by_fav W=0.8 text="FAV" SWITCH_TEXT tooltip="Click to list favourites first."
                                                Label=sort_by_pack W=1 text="PACK" SWITCH_TEXT tooltip="Click to sort by pack."
                                                Label=sort_by_subfolder W=0.8 text="DIR" SWITCH_TEXT tooltip="Click to sort by folder."
                                                Label=sort_by_name W=1 text="NAME" SWITCH_TEXT tooltip="Click to sort by name."
                                    HL=browse_cols H=12
                                        VL=browse_frame_0 BROWSE_FRAME
                                            Label=browse_label_0 H=1 text="CLICK TO ADD" text_h=0.55 text_clr="filter_label" JUST_H_CENTRED tooltip="Click to choose the filter of this column."
                                            browse_col_0 H=14 S=0.03 n_rows=18 text_h=0.8
                                        VL=browse_frame_1 BROWSE_FRAME
                                            Label=browse_label_1 H=1 text="CLICK TO ADD" text_h=0.55 text_clr="filter_label" JUST_H_CENTRED tooltip="Click to choose the filter of this column."
                                            browse_col_1 H=14 S=0.03 n_rows=18 text_h=0.8
                                        VL=browse_frame_2 BROWSE_FRAME
                                            Label=browse_label_2 H=1 text="CLICK TO ADD" text_h=0.55 text_clr="filter_label" JUST_H_CENTRED tooltip="Click to choose the filter of this column."
                                            browse_col_2 H=14 S=0.03 n_rows=18 text_h=0.8
                                        VL=browse_frame_3 BROWSE_FRAME
                                            Label=browse_label_3 H=1 text="CLICK TO ADD" text_h=0.55 text_clr="filter_label" JUST_H_CENTRED tooltip="Click to choose the filter of this column."
                                            browse_col_3 H=14 S=0.03 n_rows=18 text_h=0.8
                                VL=midi_tab S=0.01 V=0.02
                                    SPACER H=1
                                    midi_strip H=8 allow_drag=0 block_name_clr="midi_block_acc" block_acc_clr="midi_block_acc"
                                VL=osc1_tab S=0.01 V=0.02
                                    HL=osc1_sec H=1
                                        Power=osc1_sec_on W=0.5 V=0.15 sync_to="osc1_chain_on"
                                        Burger=osc1_burger W=0.5 S=0.08 V=0.28
                                        HL=osc1_mix_lo W=2
                                            Slider=osc1_mix sync_to="osc1_chain_mix" BAR_SLIDER
                                        Slider=iris1_oct W=1.5 sync_to="z07_iris1_oct" BAR_SLIDER
                                        Slider=iris1_coarse W=1.5 sync_to="z05_iris1_coarse" BAR_SLIDER
                                        Slider=iris1_fine W=1.5 sync_to="z05_iris1_fine" BAR_SLIDER
                                    osc1_strip H=8
                                VL=fil_tab S=0.01 V=0.02
                                    HL=fil_sec H=1
                                        Power=fil_sec_on W=0.5 V=0.15 sync_to="fil_on"
                                        Burger=fil_burger W=0.5 S=0.08 V=0.28
                                        Slider=fil_mix W=2 sync_to="fil_chain_mix" BAR_SLIDER
                                        Slider=fil_gain W=2 sync_to="z03_03_fil_gain" BAR_SLIDER
                                        SPACER W=2.5
                                    fil_strip H=8
                                VL=fx1_tab S=0.01 V=0.02
                                    HL=fx1_sec H=1
                                        Power=fx1_sec_on W=0.5 V=0.15 sync_to="fx1_on"
                                        Burger=fx1_burger W=0.5 S=0.08 V=0.28
                                        HL=fx1_send_lo W=2
                                            Slider=fx1_send sync_to="fx1_wet" BAR_SLIDER
                                        Slider=fx1_wet_mix W=2 sync_to="fx1_mix" BAR_SLIDER
                                        SPACER W=2.5
                                    fx1_strip H=8
                                TL=mod_tab
                                    VL=NOSRC
                                        mod_matrix back_clr="back_2" n_lines=16 text_h=0.8
                            SPACER H=0.65
                        VL=page_chooser W=1.7
                            fun_page_chooser()
                VL=right_col W=2.3
                    HL=preset_tools H=0.5 S=0.04
                        dice ACTION_BTN tooltip="Randomizes parameters. Hold longer for more change."
                        random ACTION_BTN
                    VL=preset_column H=9 FRAMED HEADED S=0.01 V=0.004 header_h=0.04
                        HL=preset_column_head H=1
                            Label=preset_column_caption W=6 L=0.04 text="PRESETS" CAPTION
                        preset_list H=24 text_h=0.9 n_rows=36 normal_clr="shade6" sel_clr="acc_1" hoover_clr="acc_2"
                        Label=preset_cnt H=0.9 QUIET_TEXT text_h=0.6 JUST_H_CENTRED
                        SPACER H=1.3
            HL=keyboard_row H=1.2 FRAMED S=0.004 V=0.05
                wave_drag W=0.5 V=0.25
                Label=keyboard_caption W=1.5 L=0.05 text="KEYS" CAPTION text_h=0.3
                VL=mono_controls W=0.7 V=0.1
                    HL=legato_layout H=1 S=0.04 V=0.04
                        TextButton=mono_btn text="MONO" sync_to="mono_mode" BTN_W_FRAME text_h=0.5 tooltip="Click to play one note at a time."
                    HL=porta_layout H=1 S=0.04 V=0.04
                        TextButton=gliss_btn text="GLISS" sync_to="porta_mode" BTN_W_FRAME text_h=0.5 tooltip="Click to glide from note to note in mono mode."
                Slider=leg_time W=0.8 sync_to="legato_time" DIAL
                mpe_display W=5.4 V=0.06 black_key_clr="shade41" oct_line_clr="shade6" text_clr="shade5" note_clr="acc_1" c3_size=0.25 top_header=0.2 bot_header=0.2
                voice_indicator W=1.1 S=0.05 n_rows=1 n_cols=8 space=0.4 active_clr="acc_1"
                TextActionBtn=panic W=1 V=0.25 text="PANIC!" text_h=0.5
                Slider=master_gain W=0.8 sync_to="master_gain" DIAL
                VL=level_meters W=0.9 V=0.3 S=0.03
                    level_meter_L PEAK_METER B=0.1
                    level_meter_R PEAK_METER T=0.1
                VL=out_switches W=0.8 V=0.1
                    HL=lim_layout H=1 S=0.04 V=0.04
                        TextButton=lim_btn text="LIM" sync_to="limiter_on" BTN_W_FRAME text_h=0.5
                    HL=minus_6db_layout H=1 S=0.04 V=0.04
                        TextButton=minus_6db_btn text="-6 dB" sync_to="minus_6db" BTN_W_FRAME text_h=0.5
                clip_ind W=0.25 V=0.32 S=0.1 R=0.2
            HL=bottom_row H=0.45
                TextButton=tooltips_on W=0.3 text="?" tooltip="Click to activate TOOLTIPs." text_h=0.8
                # The tooltips and the messages share the row (a message
                # hides the tooltip while it shows), clear of the resize grip.
                LL=status_area W=9.7 L=0.01 R=0.04
                    tooltips text_h=0.7 JUST_LEFT
                    user_message text_h=0.7 JUST_LEFT

# ================================================================ block widgets
# One definition per widget layout a block type names. Each holds the
# header (power "is_on", menu "burger", name "block_name"), the rule "line"
# the block's overload recolours, and the controls: "p_<i>" is the block's
# generic parameter i, "s_<k>" its switch parameter k.

# The frame of a block widget: the header with the power switch, the name
# and the menu button, then the rule; the controls follow inside "frame".
DEF fun_block_frame()
VL=frame BLOCK_FRAME
    HL=header H=1 S=0.03
        Power=is_on W=0.7 V=0.18 BLOCK_BTN
        Label=block_name W=3 L=0.02 text_h=0.6 text_clr="block_name" JUST_LEFT
        Burger=burger W=0.7 V=0.22
    VL=line H=0.05 S=0.04 frame_type="fill" frame_clr="block_name"
END

# The frame of the narrow blocks of a modulation source's strip: the name
# on a row of its own below the power switch and the menu button.
DEF fun_mod_block_frame()
VL=frame BLOCK_FRAME
    HL=header H=1 S=0.03
        Power=is_on W=0.7 V=0.18 BLOCK_BTN
        SPACER W=1
        Burger=burger W=0.7 V=0.22
    Label=block_name H=0.35 L=0.04 text_h=0.8 text_clr="block_name" JUST_LEFT
    VL=line H=0.05 S=0.04 frame_type="fill" frame_clr="block_name"
END
SET MOD_BLOCK_DIAL  BLOCK_DIAL label_h=0.15 text_h=0.8

# Block dials "p_0" to "p_3" in two rows of two; the five-dial form adds
# "p_4" in a third row.
DEF fun_dials_4()
HL H=3
    Slider=p_0 H=3 BLOCK_DIAL S=0.06
    Slider=p_1 H=3 BLOCK_DIAL S=0.06
HL H=3
    Slider=p_2 H=3 BLOCK_DIAL S=0.06
    Slider=p_3 H=3 BLOCK_DIAL S=0.06
END

DEF fun_dials_5()
fun_dials_4()
HL H=3
    Slider=p_4 H=3 BLOCK_DIAL S=0.06
    SPACER
END

NL=GenericBlockWidget_1 S=0.03
    fun_block_frame()
        HL H=4
            VL
                Slider=p_0 H=3 BLOCK_DIAL
                TextButton=s_0 H=0.9 BTN_W_FRAME BLOCK_BTN S=0.06 V=0.08
        SPACER H=3
        SPACER H=0.6

NL=DryWetBlock S=0.03
    fun_block_frame()
        HL H=3
            Slider=p_0 H=3 BLOCK_DIAL
        HL H=3
            Slider=p_1 H=3 BLOCK_DIAL
        TextButton=s_0 H=0.9 BTN_W_FRAME BLOCK_BTN S=0.06 V=0.08
        SPACER H=0.6

NL=GenericBlockWidget_2 S=0.03
    fun_block_frame()
        HL H=4
            VL
                Slider=p_0 H=3 BLOCK_DIAL
                TextButton=s_0 H=0.9 BTN_W_FRAME BLOCK_BTN S=0.06 V=0.08
        HL H=4
            VL
                Slider=p_1 H=3 BLOCK_DIAL
                TextButton=s_1 H=0.9 BTN_W_FRAME BLOCK_BTN S=0.06 V=0.08
        SPACER H=0.6

NL=SaturatorBlock S=0.03
    fun_block_frame()
        HL H=3
            Slider=p_0 H=3 BLOCK_DIAL
        HL H=3
            Slider=p_1 H=3 BLOCK_DIAL
        HL H=3
            Slider=p_2 H=3 BLOCK_DIAL
        Choice=s_0 H=1 BLOCK_CHOICE
        SPACER H=0.6

NL=GenericBlockWidget_3 S=0.03
    fun_block_frame()
        HL H=4
            VL
                Slider=p_0 H=3 BLOCK_DIAL
                TextButton=s_0 H=0.9 BTN_W_FRAME BLOCK_BTN S=0.06 V=0.08
            VL
                Slider=p_1 H=3 BLOCK_DIAL
                TextButton=s_1 H=0.9 BTN_W_FRAME BLOCK_BTN S=0.06 V=0.08
        HL H=4
            VL
                Slider=p_2 H=3 BLOCK_DIAL
                TextButton=s_2 H=0.9 BTN_W_FRAME BLOCK_BTN S=0.06 V=0.08
            VL
                Slider=p_3 H=3 BLOCK_DIAL
                SPACER H=0.9
        SPACER H=4
        SPACER H=0.6

NL=BTTFBlock S=0.03
    fun_block_frame()
        fun_dials_4()
        TextButton=s_0 H=0.9 BTN_W_FRAME BLOCK_BTN S=0.06 V=0.08
        SPACER H=0.6

NL=AtariPunkWidget S=0.03
    fun_block_frame()
        fun_dials_4()
        HL H=0.9
            TextButton=s_0 H=1 BTN_W_FRAME BLOCK_BTN S=0.06 V=0.08
            TextButton=s_1 H=1 BTN_W_FRAME BLOCK_BTN S=0.06 V=0.08
        SPACER H=0.6

NL=GlurpWidget S=0.03
    fun_block_frame()
        fun_dials_4()
        Choice=s_0 H=1 BLOCK_CHOICE
        SPACER H=0.6

NL=TransposeBlockWidget S=0.03
    fun_block_frame()
        fun_dials_4()
        HL H=0.9
            TextButton=s_0 H=1 text="IS FIXED" BTN_W_FRAME BLOCK_BTN S=0.06 V=0.08
            TextButton=s_1 H=1 text="QUANT" BTN_W_FRAME BLOCK_BTN S=0.06 V=0.08
        SPACER H=0.6

NL=GenericBlockWidget_4 S=0.03
    fun_block_frame()
        HL H=4
            VL
                Slider=p_0 H=3 BLOCK_DIAL
                TextButton=s_0 H=0.9 BTN_W_FRAME BLOCK_BTN S=0.06 V=0.08
            VL
                Slider=p_1 H=3 BLOCK_DIAL
                TextButton=s_1 H=0.9 BTN_W_FRAME BLOCK_BTN S=0.06 V=0.08
        HL H=4
            VL
                Slider=p_2 H=3 BLOCK_DIAL
                TextButton=s_2 H=0.9 BTN_W_FRAME BLOCK_BTN S=0.06 V=0.08
            VL
                Slider=p_3 H=3 BLOCK_DIAL
                TextButton=s_3 H=0.9 BTN_W_FRAME BLOCK_BTN S=0.06 V=0.08
        SPACER H=0.6

NL=NoisfyBlock S=0.03
    fun_block_frame()
        HL H=3
            Slider=p_0 H=3 BLOCK_DIAL
        HL H=3
            Slider=p_1 H=3 BLOCK_DIAL
        HL H=3
            Slider=p_2 H=3 BLOCK_DIAL
        TextButton=s_0 H=0.9 BTN_W_FRAME BLOCK_BTN S=0.06 V=0.08
        SPACER H=0.6

NL=MidiChordsWidget S=0.03
    fun_block_frame()
        fun_dials_4()
        HL H=3
            Slider=p_4 H=3 BLOCK_DIAL
            Slider=p_5 H=3 BLOCK_DIAL
        SPACER H=0.6

NL=MidiScaleWidget S=0.03
    fun_block_frame()
        HL H=12
            VL W=1
                CircleBtn=p_11 H=2 S=0.2 V=0.1 on_clr="block_acc" off_clr="shade4"
                CircleBtn=p_9 H=2 S=0.2 V=0.1 on_clr="block_acc" off_clr="shade4"
                CircleBtn=p_7 H=2 S=0.2 V=0.1 on_clr="block_acc" off_clr="shade4"
                CircleBtn=p_5 H=2 S=0.2 V=0.1 on_clr="block_acc" off_clr="shade4"
                CircleBtn=p_4 H=2 S=0.2 V=0.1 on_clr="block_acc" off_clr="shade4"
                CircleBtn=p_2 H=2 S=0.2 V=0.1 on_clr="block_acc" off_clr="shade4"
                CircleBtn=p_0 H=2 S=0.2 V=0.1 on_clr="block_acc" off_clr="shade4"
            VL W=1
                SPACER H=1
                CircleBtn=p_10 H=2 S=0.2 V=0.1 on_clr="block_acc" off_clr="shade4"
                CircleBtn=p_8 H=2 S=0.2 V=0.1 on_clr="block_acc" off_clr="shade4"
                CircleBtn=p_6 H=2 S=0.2 V=0.1 on_clr="block_acc" off_clr="shade4"
                SPACER H=2
                CircleBtn=p_3 H=2 S=0.2 V=0.1 on_clr="block_acc" off_clr="shade4"
                CircleBtn=p_1 H=2 S=0.2 V=0.1 on_clr="block_acc" off_clr="shade4"
                SPACER H=1
        SPACER H=0.6

NL=MidiArpWidget S=0.03
    fun_block_frame()
        HL H=1
            Label=bpm W=0.8 text="BPM" text_h=0.5 text_clr="shade5" JUST_LEFT
            Label=bpm_value W=0.8 text_h=0.5 text_clr="text_normal" JUST_LEFT
            TextButton=s_0 W=1.4 text="SYNC" BTN_W_FRAME BLOCK_BTN S=0.06 V=0.08
        Slider=p_0 H=1.4 BLOCK_DIAL style="bar" label_h=0.45 text_h=0.9 JUST_LEFT
        Label=rate_label H=0.8 text_h=0.6 text_clr="text_normal" JUST_H_CENTRED
        HL H=3
            Slider=p_1 H=3 BLOCK_DIAL
            Slider=p_2 H=3 BLOCK_DIAL
        HL H=3
            Slider=p_3 H=3 BLOCK_DIAL
            Slider=p_4 H=3 BLOCK_DIAL
        HL H=3
            Slider=p_5 H=3 BLOCK_DIAL
            SPACER
        Choice=s_1 H=1 BLOCK_CHOICE
        SPACER H=0.6

NL=ModalFilterBlockWidget S=0.03
    fun_block_frame()
        VFDL=drop_lo H=7.2 text="DROP WAV TO TRAIN" text_h=0.07
            fun_dials_4()
            HL=source_row H=1.2 V=0.1 frame_type="round" frame_clr="shade3"
                prev W=0.6 V=0.2
                Label=src_label W=3 text_h=0.55 text_clr="text_normal" JUST_H_CENTRED
                next W=0.6 V=0.2
        SPACER H=0.6

NL=ResoBlockWid S=0.03
    fun_block_frame()
        VFDL=drop_lo H=10.2 text="DROP WAV TO TRAIN" text_h=0.05
            fun_dials_5()
            HL=source_row H=1.2 V=0.1 frame_type="round" frame_clr="shade3"
                prev W=0.6 V=0.2
                Label=src_label W=3 text_h=0.55 text_clr="text_normal" JUST_H_CENTRED
                next W=0.6 V=0.2
        SPACER H=0.6

NL=WaveGenBlock S=0.03
    fun_block_frame()
        fun_dials_4()
        HL H=1
            Choice=s_0 H=1 BLOCK_CHOICE
            Choice=s_1 H=1 BLOCK_CHOICE
        HL H=0.9
            TextButton=s_2 W=1.4 text="UNI-OCT" BTN_W_FRAME BLOCK_BTN text_h=0.5 S=0.04 V=0.08
            Choice=s_3 W=0.9 BLOCK_CHOICE
            TextButton=s_4 W=1.1 text="RAND" BTN_W_FRAME BLOCK_BTN text_h=0.5 S=0.04 V=0.08
        SPACER H=0.6

NL=MultiModeFilter S=0.03
    fun_block_frame()
        fun_dials_4()
        Choice=s_0 H=1 BLOCK_CHOICE
        Choice=s_1 H=1 BLOCK_CHOICE
        SPACER H=0.6

NL=OTTWidget S=0.03
    fun_block_frame()
        HL H=3
            VL=low_lo
                Slider=p_0 H=3 BLOCK_DIAL text_h=0.55
            Slider=p_1 H=3 BLOCK_DIAL text_h=0.55
        HL H=3
            VL=high_lo
                Slider=p_2 H=3 BLOCK_DIAL text_h=0.55
            Slider=p_3 H=3 BLOCK_DIAL text_h=0.55
        HL H=0.9
            TextButton=s_0 H=1 text="USE LOW" BTN_W_FRAME BLOCK_BTN S=0.06 V=0.08
            TextButton=s_1 H=1 text="USE HIGH" BTN_W_FRAME BLOCK_BTN S=0.06 V=0.08
        SPACER H=0.6

NL=EQWidget S=0.03
    fun_block_frame()
        HL H=3
            Slider=p_0 H=3 BLOCK_DIAL
        HL H=3
            Slider=p_1 H=3 BLOCK_DIAL
        HL H=3
            Slider=p_2 H=3 BLOCK_DIAL
        SPACER H=0.6

NL=SmartEQWidget S=0.03
    fun_block_frame()
        fun_dials_5()
        SPACER H=0.6

NL=Juno60ChorusWidget S=0.03
    fun_block_frame()
        HL=modes H=2.4
            VL W=1 S=0.04
                LED=led1 H=0.6 S=0.3 V=0.1 on_clr="juno_1"
                VL=btn_1 H=1 S=0.1 V=0.1 frame_type="fill" frame_clr="juno_1" round_corners=1.0
                Label=lab_1 H=0.8 text="I" text_h=0.7 text_clr="text_normal" JUST_CENTRED
            VL W=1 S=0.04
                LED=led2 H=0.6 S=0.3 V=0.1 on_clr="juno_2"
                VL=btn_2 H=1 S=0.1 V=0.1 frame_type="fill" frame_clr="juno_2" round_corners=1.0
                Label=lab_2 H=0.8 text="II" text_h=0.7 text_clr="text_normal" JUST_CENTRED
            VL W=1 S=0.04
                LED=led3 H=0.6 S=0.3 V=0.1 on_clr="juno_3"
                VL=btn_3 H=1 S=0.1 V=0.1 frame_type="fill" frame_clr="juno_3" round_corners=1.0
                Label=lab_3 H=0.8 text="I+II" text_h=0.7 text_clr="text_normal" JUST_CENTRED
        HL H=3
            Slider=p_0 H=3 BLOCK_DIAL
        Choice=s_0 H=0.9 BLOCK_CHOICE
        SPACER H=0.6

NL=FShiftWidget S=0.03
    fun_block_frame()
        HL H=1
            Label=bpm W=0.8 text="BPM" text_h=0.5 text_clr="shade5" JUST_LEFT
            Label=bpm_value W=0.8 text_h=0.5 text_clr="text_normal" JUST_LEFT
            TextButton=s_0 W=1.4 text="SYNC" BTN_W_FRAME BLOCK_BTN S=0.06 V=0.08
        Slider=p_0 H=1.4 BLOCK_DIAL style="bar" label_h=0.45 text_h=0.9 JUST_LEFT
        Label=rate_label H=0.8 text_h=0.6 text_clr="text_normal" JUST_H_CENTRED
        HL H=3
            Slider=p_1 H=3 BLOCK_DIAL
            Slider=p_2 H=3 BLOCK_DIAL
        HL H=3
            Slider=p_3 H=3 BLOCK_DIAL
            SPACER
        SPACER H=0.6

NL=RouteBlockWidget S=0.03
    fun_block_frame()
        HL H=3
            route_1 S=0.1 V=0.1
            route_2 S=0.1 V=0.1
        HL H=3
            Slider=p_0 H=3 BLOCK_DIAL
            Slider=p_1 H=3 BLOCK_DIAL
        SPACER H=0.6

NL=GenericFxBlockWidget3 S=0.03
    fun_block_frame()
        fun_dials_4()
        SPACER H=0.6

NL=GenericFxBlockWidget S=0.03
    fun_block_frame()
        fun_dials_5()
        SPACER H=0.6

NL=DelayFxBlockWidget S=0.03
    fun_block_frame()
        HL H=1
            Label=bpm W=0.8 text="BPM" text_h=0.5 text_clr="shade5" JUST_LEFT
            Label=bpm_value W=0.8 text_h=0.5 text_clr="text_normal" JUST_LEFT
            TextButton=s_1 W=1.4 text="SYNC" BTN_W_FRAME BLOCK_BTN S=0.06 V=0.08
        Slider=p_0 H=1.4 BLOCK_DIAL style="bar" label_h=0.45 text_h=0.9 JUST_LEFT
        Label=rate_label H=0.8 text_h=0.6 text_clr="text_normal" JUST_H_CENTRED
        HL H=3
            Slider=p_1 H=3 BLOCK_DIAL
            Slider=p_2 H=3 BLOCK_DIAL
        HL H=3
            Slider=p_3 H=3 BLOCK_DIAL
            Slider=p_4 H=3 BLOCK_DIAL
        HL H=0.9
            TextButton=s_0 H=1 text="PIPO" BTN_W_FRAME BLOCK_BTN S=0.06 V=0.08
            TextButton=s_2 H=1 text="SYM" BTN_W_FRAME BLOCK_BTN S=0.06 V=0.08
        SPACER H=0.6

NL=ThreePlusOne S=0.03
    fun_block_frame()
        HL H=3
            Slider=p_0 H=3 BLOCK_DIAL
        HL H=3
            Slider=p_1 H=3 BLOCK_DIAL
        HL H=3
            Slider=p_2 H=3 BLOCK_DIAL
            Slider=p_3 H=3 BLOCK_DIAL
        Choice=s_0 H=1 BLOCK_CHOICE
        SPACER H=0.6

NL=FourPlusOne S=0.03
    fun_block_frame()
        fun_dials_4()
        Choice=s_0 H=1 BLOCK_CHOICE
        SPACER H=0.6

NL=CombBlock S=0.03
    fun_block_frame()
        fun_dials_5()
        Choice=s_0 H=1 BLOCK_CHOICE
        SPACER H=0.6

NL=ModSysBlock1 S=0.04
    fun_mod_block_frame()
        Slider=p_0 H=3 MOD_BLOCK_DIAL
        SPACER H=3
        SPACER H=0.6

NL=RndTrigBlock S=0.04
    fun_mod_block_frame()
        Slider=p_0 H=3 MOD_BLOCK_DIAL
        LED=led H=0.5 S=0.4 V=0.1 on_clr="acc_2"
        SPACER H=2.5
        SPACER H=0.6

NL=LfoOffset S=0.04
    fun_mod_block_frame()
        Slider=p_0 H=3 MOD_BLOCK_DIAL
        Choice=s_0 H=1 BLOCK_CHOICE text_h=0.4
        SPACER H=2
        SPACER H=0.6

NL=ModSysCurveBlock S=0.04
    fun_mod_block_frame()
        Slider=p_0 H=3 MOD_BLOCK_DIAL
        curve_display H=3 A=0.05
        SPACER H=0.6

NL=ModSysBlock2 S=0.04
    fun_mod_block_frame()
        HL H=3
            Slider=p_0 H=3 MOD_BLOCK_DIAL
        HL H=3
            Slider=p_1 H=3 MOD_BLOCK_DIAL
        SPACER H=1
        SPACER H=0.6

# ================================================================ modulation items
SET ATV_TOOLTIP     tooltip="Click and drag to dial in the modulation amount for the currently selected parameter."
NL=mod_item T=0.2
    NL=buttons W=0.1
        remove_btn tooltip="Click to remove the modulation source."
        SPACER
    ATV W=0.3 symb_clr="atv_disabled_clr" ATV_TOOLTIP
    SPACER
    NL=svl
        label
        value bipolar_fact=2.0

NL=setup_mod_item T=0.2
    SPACER
    ATV W=0.3 ATV_TOOLTIP
    SPACER
    NL=svl
        HL=setup_mod_item_names
            label
            Label=source text_h=0.42 JUST_LEFT tooltip="Right-click to choose a different midi-input."
        value

NL=macro_mod_item T=0.2
    SPACER
    ATV W=0.3 ATV_TOOLTIP
    SPACER
    NL=svl
        HL=macro_mod_item_names
            label
            Label=source text_h=0.42 JUST_LEFT
        Slider=mac H=0.8 MACRO_SLIDER
        TextEditor=mac_name H=0.8 text_h=0.6 text_clr="acc_1" only_uppercase=1 max_len=16 select_all_on_edit=1 JUST_LEFT tooltip="The name of this macro. Click to edit."
        value

# ================================================================ modulation pages
SET PAGE_STRIP      plus_size=0.6 plus_T=0.0 plus_clr="mod_block_acc"
SET LFO_SWITCH      on_clr="acc_1" text_h=0.42
NL=mod_src_cfo_page S=0.01 V=0.01
    VL=cfo_edit W=7
        HL=cfo_head H=1
            Label=src W=3 text="<Source>" JUST_LEFT text_h=0.9 text_clr="acc_2"
            Burger=burger W=0.5 V=0.2 tooltip="Click to choose a pre-defined curve."
            flip W=0.5 V=0.15 off_clr="shade9" tooltip="Click to flip horizontally."
            flop W=0.5 V=0.15 off_clr="shade9" tooltip="Click to flip vertically."
            SPACER W=0.5
            Label=bpm_txt W=1 text="BPM" JUST_RIGHT text_h=0.5 text_clr="acc_1" tooltip="The tempo of the LFO. Click to change."
            Label=bpm W=1 L=0.15 text="120" JUST_LEFT text_h=0.5 text_clr="acc_1" tooltip="The tempo of the LFO. Click to change."
        mseg H=6 dot_size=0.03 thick=0.005 snap_thick=0.2 pos_dot_size=0.03 tooltip="Click and drag points to edit. Right-click to edit as step-sequencer when SNAP is active. Double-click to remove point. "
        HL=cfo_rate_row H=1
            Label=rate_label W=1.4 text="RATE" text_h=0.5 text_clr="mod_block_acc" tooltip="Click to change."
            Slider=rate W=4.4 sync_to="cfo$_RATE" style="bar" hide_label=1 bar_margin_w=0.02 bar_margin_h=0.2 slider_back_clr="shade3" grab_clr="shade9" bar_clr="acc_1" selected_clr="acc_1"
            TextButton=sync W=1 sync_to="cfo$_SYNC" text="SYNC" LFO_SWITCH
        HL=cfo_switch_row H=1
            TextButton=retrig W=1.3 sync_to="cfo$_RETRIG" text="RETRIG" LFO_SWITCH
            TextButton=loop W=1 sync_to="cfo$_LOOPS" text="LOOP" LFO_SWITCH
            TextButton=bipolar W=1 sync_to="cfo$_BIPOLAR" text="BIPOL" LFO_SWITCH
            TextButton=poly W=1 sync_to="cfo$_POLY" text="POLY" LFO_SWITCH
            Label W=0.9 text="SNAP" text_h=0.42 tooltip="Click to change the sub-division for editing. You can then right-click to use this as a step-sequencer."
            Label=hsnap W=0.3 text="H" text_h=0.42 tooltip="Click to change the sub-division for editing horizontally. You can then right-click to use this as a step-sequencer."
            Label=hsnap_val W=0.5 L=0.2 text="16" JUST_LEFT text_h=0.42 tooltip="Click to change the sub-division for editing horizontally. You can then right-click to use this as a step-sequencer."
            Label=vsnap W=0.3 text="V" text_h=0.42 tooltip="Click to change the sub-division for editing vertically."
            Label=vsnap_val W=0.5 L=0.2 text="16" JUST_LEFT text_h=0.42
    blockchain W=3 PAGE_STRIP

NL=keytrack_page S=0.01 V=0.01
    VL=keytrack_edit W=6
        Label=src H=1 text="KEYTRACK" JUST_LEFT text_h=0.7 text_clr="mod_block_acc"
        curve_edit H=5 line_clr="mod_block_acc" tooltip="Click and drag to edit the curve. Double-click to remove a point"
    SPACER W=4

NL=mod_src_math_page S=0.01 V=0.01
    VL=math_edit W=6
        Label=src H=1 text="<Source>" JUST_LEFT text_h=0.8 text_clr="block_name"
        HL=math_body H=7
            VL=math_input W=1
                Slider=input H=3 BLOCK_DIAL hide_label=1.0
                Label H=1 text="INPUT" text_clr="mod_block_acc" text_h=0.5
                SPACER H=3
            curve_edit W=5 line_clr="mod_block_acc" tooltip="Remapping curve for the modulation input. Click and drag to edit. Double click to remove a point."
    blockchain W=4 PAGE_STRIP

NL=mod_src_macro_page S=0.01 V=0.01
    VL=macro_edit W=6
        Label=src H=1 text="<Source>" JUST_LEFT text_h=0.8 text_clr="block_name"
        curve_edit H=5 line_clr="mod_block_acc"
    blockchain W=4 PAGE_STRIP

# ================================================================ block displays
NL=ModVisBlock S=0.03
    fun_mod_block_frame()
        VL=Visu_frame H=4 frame_type="oval" frame_clr="shade3" S=0.25 V=0.05
            Visu clr="acc_2" size=1.0
        SPACER H=0.6

NL=LoopholeWidget S=0.03
    fun_block_frame()
        HL=controls H=3.6
            matrix W=1 on_clr="acc_2" off_clr="shade3" size=0.7
        HL H=3
            Slider=p_0 H=3 BLOCK_DIAL S=0.06
            Slider=p_1 H=3 BLOCK_DIAL S=0.06
        HL H=3
            Slider=p_2 H=3 BLOCK_DIAL S=0.06
            VL
                SPACER H=1.05
                TextButton=s_0 H=0.9 on_text="REV" off_text="FWD" BTN_W_FRAME BLOCK_BTN S=0.06 V=0.08
                SPACER H=1.05
        SPACER H=0.6

# ================================================================ modulation pages
# The envelope pages: the header with the sub-preset menu and the times,
# the editable envelope, and the seven dials beside it.
SET ADSR_FRAME      frame_type="oval" frame_clr="shade0" round_corners=0.1
SET ADSR_DIAL       DIAL label_h=0.4 bar_clr="mod_block_acc"
SET ADSR_TIME_TAG   W=0.5 text_h=0.4 text_clr="shade6" JUST_RIGHT
SET ADSR_TIME       W=1.1 L=0.15 text_h=0.4 text_clr="shade6" JUST_LEFT
DEF fun_adsr_head()
HL=adsr_head H=1
    SPACER W=0.1
    burger W=0.5 T=0.1 B=0.1
    Label=sp_label W=1.1 text="ADSR" JUST_LEFT text_h=0.55 text_clr="acc_2"
    Label ADSR_TIME_TAG text="A: "
    Label=a_time ADSR_TIME text=" 20ms" tooltip="The attack time."
    Label ADSR_TIME_TAG text="D: "
    Label=d_time ADSR_TIME text=" 1.20s" tooltip="The decay time."
    Label ADSR_TIME_TAG text="R: "
    Label=r_time ADSR_TIME text=" 203ms" tooltip="The release time."
VL=adsr_bar H=0.07 frame_type="fill" frame_clr="block_name"
SPACER H=0.1
HL=adsr_row H=5
    adsr_display W=3 thick=0.015 dot_size=0.06 line_clr="mod_block_acc" dot_clr="acc_2" gap_fact=2.0 skew=0.5 tooltip="Displays the ADSR envelope. Edit by click and drag."
END

NL=main_adsr_page
    VL=adsr_left W=3.5 ADSR_FRAME
        fun_adsr_head()
    HL=adsr_dials W=0.8 ADSR_FRAME
        VL=adsr_dials_1
            Slider=slider_A sync_to="z00_main_adsr_A" ADSR_DIAL tooltip="The attack time."
            Slider=slider_D sync_to="z00_main_adsr_D" ADSR_DIAL tooltip="The decay time."
            Slider=slider_S sync_to="z00_main_adsr_S" ADSR_DIAL tooltip="The sustain level."
            Slider=slider_R sync_to="z00_main_adsr_R" ADSR_DIAL tooltip="The release time."
        VL=adsr_dials_2
            Slider=slider_ratio_A sync_to="z00_main_adsr_ratio_a" ADSR_DIAL tooltip="The shape of the attack."
            Slider=slider_ratio_DR sync_to="z00_main_adsr_ratio_dr" ADSR_DIAL tooltip="The shape of the decay and release."
            SPACER
            Slider=slider_adsr_amt sync_to="z00_main_adsr_amt" ADSR_DIAL tooltip="The shape of the decay and release."

NL=adsr_page
    VL=adsr_left W=3.5 ADSR_FRAME
        fun_adsr_head()
    HL=adsr_dials W=0.8 ADSR_FRAME
        VL=adsr_dials_1
            Slider=slider_A sync_to="z01_ADSR_$_A" ADSR_DIAL tooltip="The attack time."
            Slider=slider_D sync_to="z01_ADSR_$_D" ADSR_DIAL tooltip="The decay time."
            Slider=slider_S sync_to="z01_ADSR_$_S" ADSR_DIAL tooltip="The sustain level."
            Slider=slider_R sync_to="z01_ADSR_$_R" ADSR_DIAL tooltip="The release time."
        VL=adsr_dials_2
            Slider=slider_ratio_A sync_to="z01_ADSR_$_ratio_a" ADSR_DIAL tooltip="The shape of the attack."
            Slider=slider_ratio_DR sync_to="z01_ADSR_$_ratio_dr" ADSR_DIAL tooltip="The shape of the decay and release."
            SPACER
            Slider=slider_adsr_amt sync_to="z01_ADSR_$_adsr_amt" ADSR_DIAL tooltip="The shape of the decay and release."

# The page of an expression or MIDI source: the input, its curve and the
# source's own strip of blocks.
NL=mod_src_exp_page
    VL=exp_left W=1.5 frame_type="oval" frame_clr="shade0" round_corners=0.1 L=0.005
        HL=exp_head H=1
            Burger=src_burger W=0.3 S=0.2
            SPACER W=0.05
            Label=midi_src W=7 JUST_LEFT text_clr="acc_2"
        VL=exp_bar H=0.07 frame_type="fill" frame_clr="block_name"
        HL=exp_curve_row H=9 V=0.05 S=0.02 frame_type="flat" frame_clr="shade0"
            curve_edit line_clr="acc_2" tooltip="Remapping curve for the modulation input. Click and drag to edit. Double click to remove a point."
        Label=exp_caption H=0.8 text="CONTROLLER CURVE - STORED AS PART OF SETUP" text_clr="acc_2"
        SPACER H=0.1
    SPACER W=0.01
    blockchain plus_size=0.6 plus_T=0.0 plus_clr="acc_2"
# ================================================================ preset dialogs
# The save dialog: name, author, sub-folder, notes and tags of the preset.
SET DLG_LABEL       text_clr="shade7" text_h=0.7 JUST_RIGHT
SET DLG_EDIT        edit_frame_clr="edit_frame" edit_back_clr="shade0" only_uppercase=1 text_h=0.6 JUST_LEFT
NL=SavePresetDialog center_h=0.59
    VL=save_outer T=0.06 B=0.06 L=0.05 R=0.05 frame_type="fill" frame_clr="acc_2"
        VL=save_inner A=0.003 frame_type="fill" frame_clr="dialog_back"
            Label=save_title H=1 text="SAVE PRESET" text_clr="acc_2" text_h=0.6
            HL=save_name_row H=1 S=0.02
                Label W=2 text="PRESET NAME:" DLG_LABEL
                HL=save_name_frame W=5 L=0.02 V=0.1 frame_type="oval" frame_clr="shade02"
                    TextEditor=preset text_clr="preset_clr" DLG_EDIT max_len=36 tooltip="The name of the current preset. Click to change."
                HL=save_new_name_frame W=0.5 V=0.1 frame_type="oval" frame_clr="back_1"
                    new_name off_clr="acc_2" ACTION_BTN
                SPACER W=2.5
            HL=save_author_row H=1 S=0.02
                Label W=2 text="AUTHOR:" DLG_LABEL
                TextEditor=author W=5.5 L=0.02 V=0.1 text="The author" text_clr="acc_1" DLG_EDIT max_len=36 tooltip="The name of the author. Click to change."
                SPACER W=2.5
            HL=save_dir_row H=1 S=0.02
                Label W=2 text="DIRECTORY:" DLG_LABEL
                Burger=dir_burger W=0.4 V=0.25 normal_clr="shade7"
                Label W=1.6 text="USER PRESETS/" text_clr="shade7" text_h=0.6 JUST_RIGHT
                TextEditor=directory W=3.5 V=0.1 text_clr="acc_2" DLG_EDIT max_len=30 tooltip="The sub-directory within USER-PRESETS to save this preset. Click to change. Click burger-menu to choose."
                SPACER W=2.5
            HL=save_body H=14 S=0.02 V=0.01
                VL=save_notes_col W=0.7
                    Label H=1 text="NOTES:" text_clr="shade7" text_h=0.7 JUST_LEFT
                    VL=save_notes_frame H=14 frame_type="fill" frame_clr="shade0"
                        TextEdit=preset_notes text_h=0.045 edit_frame_clr="acc_2"
                VL=save_tags_col W=4.4 L=0.02
                    Label H=1 text="TAGS:" text_clr="shade7" text_h=0.7 JUST_LEFT
                    VL=save_tags_area H=14
                        tags_chooser()
            HL=save_buttons H=1 S=0.02 V=0.1
                TextActionBtn=cancel W=1.5 text="CLOSE" text_h=0.6 text_clr="shade7" tooltip="Click if you don't want to save the current preset and leave the dialog."
                SPACER W=4
                TextActionBtn=overwrite W=1.5 text="OVERWRITE" text_h=0.6 text_clr="overwrite" tooltip="Click if you want to overwrite the existing preset."
                TextActionBtn=save W=1.5 text="VERSIONIZE" text_h=0.6 text_clr="versionize" tooltip="Click if you want to add / increase a version number at the end of the name."

# The question for a preset file that exists already.
NL=FileExistsDialog center_h=0.59
    VL=exists_content T=0.3 B=0.25 R=0.27 L=0.27
        Label H=1 text="The file:" text_h=0.4 text_clr="shade7"
        Label=dir H=1 text="Directory" text_h=0.4 text_clr="shade7"
        Label=filename H=1.5 text="Here the filename which may be very long" text_h=0.5 text_clr="preset_clr"
        Label H=1 text="already exists." text_h=0.4 text_clr="shade7"
        HL=exists_buttons H=1 S=0.03
            TextActionBtn=cancel text="CLOSE" text_h=0.35 text_clr="shade7" tooltip="Click if you don't want to save the current preset under this name."
            TextActionBtn=overwrite text="OVERWRITE" text_h=0.35 text_clr="overwrite" tooltip="Click if you want to overwrite the existing preset."
            TextActionBtn=versionize text="VERSIONIZE" text_h=0.35 text_clr="versionize" tooltip="Click if you want to add / increase a version number at the end of the name."

#####################################################################
#  Kinds
#    layouts: VL HL TL SVL SHL LL FPL ArcLayout VFDL HFDL
#    widgets: Label Slider NonSelectableSlider TextButton ATVSlider
#             ModSrcValue TextActionBtn Choice TextEditor TextEdit LED
#    NL=id    places (and opens) a component that code made
#    id       places a component that code made
#  Geometry keys
#    W H      width and height shares in the parent
#    L R T B  left, right, top and bottom margins
#    S V A    margins on both sides, top and bottom, all four sides
#    X Y      positions in a fixed-position layout
#####################################################################
