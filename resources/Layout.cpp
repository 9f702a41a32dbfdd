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
DEF fun_osc1_dials( $OSC_ID )
HL=$OSC_ID_shapes H=4
    Slider=$OSC_ID_pos sync_to="$OSC_ID_pos" style="irispos" bar_clr="pos_bar" o_space
    Slider=$OSC_ID_p4 sync_to="$OSC_ID_p4" style="spiral" bar_clr="fm_amt_clr" o_space
    Slider=$OSC_ID_p5 sync_to="$OSC_ID_p5" style="star" bar_clr="fm_ratio_clr" o_space
    Slider=$OSC_ID_p6 sync_to="$OSC_ID_p6" style="moire_lines" bar_clr="inharm_clr" o_space
    Slider=$OSC_ID_p2 sync_to="$OSC_ID_p2" style="rose" bar_clr="anim_clr" o_space
    Slider=$OSC_ID_wtf sync_to="$OSC_ID_wtf" style="tilt" bar_clr="tilt_clr" o_space
    Slider=$OSC_ID_smooth sync_to="$OSC_ID_smooth" style="smooth" bar_clr="smooth_clr" o_space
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

# ================================================================ main window
NL=plugin_ui
ASPECT_RATIO 1.0
    NL=ogl_master
        NL=main_rows
            HL=top_row H=0.75 V=0.12
                tolvar_logo W=2.2 S=0.03 V=0.06 ACTION_BTN
                Label=version W=1.0 QUIET_TEXT JUST_LEFT
                SPACER W=0.4
                patch_prev W=0.35 V=0.18 ACTION_BTN
                NL=patch_layout W=4.5 FRAMED text="DROP TO LOAD PRESET" text_h=0.5
                    TextEditor=patch_name text_h=0.55 text_clr="preset_clr" max_len=36 JUST_CENTRED
                TextEditor=author W=1.6 text_h=0.45 QUIET_TEXT max_len=36 JUST_LEFT
                patch_next W=0.35 V=0.18 ACTION_BTN
                SPACER W=0.4
                vlmk_logo W=1.3 S=0.05 V=0.12 ACTION_BTN
            HL=main_row H=8.5
                VL=left_col W=2.3 FRAMED HEADED S=0.01 V=0.004 header_h=0.04
                    HL=left_col_head H=1
                        Label=left_col_caption W=6 L=0.04 text="SETUP" CAPTION
                    SPACER H=17
                    preset_notes H=6 A=0.02
                VL=middle_col W=8
                    NL=osc_mid_layout H=3 FRAMED HEADED header_h=0.1 S=0.004 V=0.006
                        HL=osc_head H=1
                            Label=osc_caption W=6 L=0.02 text="OSC 1" CAPTION
                        HL=osc1_body H=10
                            LL=osc1_iris_layers W=2.2 A=0.01
                                osc1_iris ro=1.0 r_rnd=0.1 lines=400 p_rnd=0.03 lightness=1.0 alpha=1.7
                                osc1_iris_pos
                            VL=osc1_dials W=7
                                fun_osc1_dials( osc1 )
                            VL=osc1_settings W=1
                                SPACER H=4
                                Slider=osc1_oct H=3 sync_to="osc1_oct" style="tuning" bar_clr="text_normal" o_space
                                Choice=osc1_i2_mode H=3 sync_to="z08_iris1_i2_mode" BLOCK_CHOICE o_space
                    VL=main_tabs_panel H=5 FRAMED HEADED S=0.01 V=0.004 header_h=0.04
                        HL=main_tabs_head H=1
                            Label=main_tabs_caption W=6 L=0.04 text="SECTIONS" CAPTION
                        TL=main_tabs H=14
                            HL=browse_tab S=0.01 V=0.01
                                browse_col_0 S=0.01
                                browse_col_1 S=0.01
                                browse_col_2 S=0.01
                                browse_col_3 S=0.01
                            VL=midi_tab
                            VL=osc1_tab
                            VL=fil_tab
                            VL=fx1_tab
                            TL=mod_tab
                                VL=NOSRC
                VL=right_col W=2.3
                    HL=preset_tools H=0.5 S=0.04
                        dice ACTION_BTN
                        random ACTION_BTN
                    VL=preset_column H=9 FRAMED HEADED S=0.01 V=0.004 header_h=0.04
                        HL=preset_column_head H=1
                            Label=preset_column_caption W=6 L=0.04 text="PRESETS" CAPTION
                        preset_list H=24 text_h=0.9 n_rows=36 normal_clr="shade6" sel_clr="acc_1" hoover_clr="acc_2"
            HL=keyboard_row H=1.2 FRAMED S=0.004 V=0.05
                Label=keyboard_caption W=2 L=0.05 text="KEYS" CAPTION text_h=0.3
                Slider=leg_time W=0.8 sync_to="legato_time" DIAL
                mpe_display W=5.6 V=0.06 black_key_clr="shade41" oct_line_clr="shade6" text_clr="shade5" note_clr="acc_1" c3_size=0.25 top_header=0.2 bot_header=0.2
                voice_indicator W=1.1 S=0.05 n_rows=1 n_cols=8 space=0.4 active_clr="acc_1"
                TextActionBtn=panic W=1 V=0.25 text="PANIC!" text_h=0.5
                Slider=master_gain W=0.8 sync_to="master_gain" DIAL
                VL=level_meters W=0.9 V=0.3 S=0.03
                    level_meter_L PEAK_METER B=0.1
                    level_meter_R PEAK_METER T=0.1
                clip_ind W=0.25 V=0.32
            HL=bottom_row H=0.45
                TextButton=tooltips_on W=0.3 text="?" tooltip="Click to activate TOOLTIPs." text_h=0.8
                tooltips W=5.7 L=0.01
                user_message W=4 R=0.01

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
