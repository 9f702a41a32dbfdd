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

# ---------------------------------------------------------- functions
# A framed column with a caption row; $ID names the column, the caption
# label is $ID_caption; $BODY is the body's height in caption rows.
DEF fun_panel( $ID, $SIZE, $TITLE, $BODY )
VL=$ID $SIZE FRAMED HEADED S=0.01 V=0.004 header_h=0.04
    HL=$ID_head H=1
        Label=$ID_caption W=6 L=0.04 text="$TITLE" CAPTION
    SPACER H=$BODY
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
                    Label=patch_name text="INIT" text_h=0.55 text_clr="preset_clr" JUST_CENTRED
                patch_next W=0.35 V=0.18 ACTION_BTN
                SPACER W=0.4
                vlmk_logo W=1.3 S=0.05 V=0.12 ACTION_BTN
            HL=main_row H=8.5
                fun_panel( left_col, W=2.3, SETUP, 24 )
                VL=middle_col W=8
                    NL=osc_mid_layout H=3 FRAMED HEADED header_h=0.1 S=0.004 V=0.006 text="RE-SYNTHESIZE V1" text_h=0.2
                        HL=osc_head H=1
                            Label=osc_caption W=6 L=0.02 text="OSC 1" CAPTION
                        SPACER H=9
                    fun_panel( main_tabs, H=5, SECTIONS, 14 )
                VL=right_col W=2.3
                    HL=preset_tools H=0.5 S=0.04
                        dice ACTION_BTN
                        random ACTION_BTN
                    fun_panel( preset_column, H=9, PRESETS, 24 )
            HL=keyboard_row H=1.2 FRAMED S=0.004 V=0.05
                Label=keyboard_caption W=2 L=0.05 text="KEYS" CAPTION text_h=0.3
                SPACER W=10
            HL=bottom_row H=0.45
                Label=tooltip_text W=6 L=0.01 QUIET_TEXT JUST_LEFT
                Label=user_message_text W=4 R=0.01 QUIET_TEXT JUST_RIGHT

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
