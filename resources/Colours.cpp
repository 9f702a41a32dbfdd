# Named colours of the Tolvar editor: a dark theme with a lilac and a
# turquoise accent. One definition per line: name = 0xAARRGGBB, or a name
# defined above (a copy). Names starting with hcm_ are the high-contrast
# variants used while high-contrast mode is on.

# the grey ramp
shade0                      = 0xff000000
shade02                     = 0xff101010
shade05                     = 0xff1a1a1a
shade1                      = 0xff1f1f1f
shade15                     = 0xff232323
shade2                      = 0xff2d2d2d
shade3                      = 0xff3d3d3d
shade4                      = 0xff535353
shade41                     = 0xff606060
shade5                      = 0xff909090
shade6                      = 0xffb3b3b3
shade7                      = 0xffd3d3d3
shade8                      = 0xffe3e3e3
shade9                      = 0xffffffff

invisible                   = 0x00000000
trans_dark                  = 0xc0202020
trans_light                 = 0x77ffffff
high_contrast_gray          = 0xff808080

# high contrast: darker greys become one mid grey, light ones white
hcm_shade05                 = high_contrast_gray
hcm_shade1                  = high_contrast_gray
hcm_shade15                 = high_contrast_gray
hcm_shade2                  = high_contrast_gray
hcm_shade3                  = high_contrast_gray
hcm_shade4                  = high_contrast_gray
hcm_shade41                 = high_contrast_gray
hcm_shade6                  = shade9
hcm_shade7                  = shade9
hcm_shade8                  = shade9
hcm_text_normal             = shade9
hcm_text_on                 = shade9

# base hues
pink                        = 0xffff4eff
tuerkis                     = 0xff18eaf1
gold                        = 0xffd9b44a
purple                      = 0xff8a5cf6
lila2                       = 0xffB2B7FF
lila_soft                   = 0xff989ffa
green                       = 0xff59aa68
green_light                 = 0xff8fd9a0
nice_green                  = 0xff3fbf7f
orange                      = 0xfffe8002
orange_dark                 = 0xffff9a36
red                         = 0xffc80028
red_light                   = 0xffff7e79
alarm_red                   = 0xffff0000
dialog_red                  = 0xffb02a3a
dialog_orange               = 0xffd9822b
india_yellow                = 0xffffa400
blue                        = 0xff3b7bd9
blue2                       = 0xff5a9bf0
blue3                       = 0xff2a4f8f
yellow                      = 0xffffde00
alarm_green                 = 0xff00e060
brown                       = 0xffA6907E
pinky_red                   = 0xffff4f6e

# the theme, by reference
on_clr                      = shade9
off_clr                     = shade5
acc_1                       = lila2
acc_2                       = tuerkis
acc_2b                      = 0xff22afbe
dialog_green                = 0xff2f9e5a
back_1                      = shade0
back_2                      = 0xFF1E2229
back_3                      = 0xff2D3136
back_4                      = back_2
back_5                      = back_2
back_6                      = 0xff3D5156

# panels and displays
gradient_top                = 0xff2a2f3a
preset_clr                  = acc_2
pos_bar                     = acc_2
pos_bar_v2                  = orange
pos_area_v2                 = trans_light
iris_pos_ring_clr           = acc_1
saw_clr                     = 0xfff0a05a
string_clr                  = 0xffc9a0ff
sq_clr                      = 0xff7fb3ff
sync_clr                    = 0xffff7e79
pure_clr                    = 0xffb3f0ff
dirt_clr                    = 0xffc8a26e
smooth_clr                  = 0xff9fe0c0
fm_clrs                     = 0xffe07bd9
inharm_clr                  = 0xffe0c060
fm_amt_clr                  = fm_clrs
fm_ratio_clr                = fm_clrs
spread_clr                  = acc_1
anim_clr                    = 0xffa0ffd0
tilt_clr                    = 0xfff0d080
pan_clr                     = acc_2
gain_clr                    = shade8
brass_clr                   = gold
fade_mode_clr               = acc_2b
ring_mode_clr               = purple
decomp_cancel               = red
decomp_progress             = acc_2
swap_clr                    = acc_1
cap_inactive                = shade4
save_preset_label           = shade7
led_on_clr                  = 0xff7dffb0
led_shine_clr               = shade9
juno_1                      = 0xfff2c14e
juno_2                      = 0xfff78154
juno_3                      = 0xff4d9de0
freeze_clr                  = 0xff8fd3ff
freeze_off                  = shade4
freeze_hoover               = shade7
mod_mat_back                = 0xff14171c
mad_mat_header_text         = shade7
mad_mat_header_back         = shade1
mad_mat_header_line         = shade3
table_arrow                 = acc_2
mod_mat_param               = shade8
mod_mad_text                = shade7
mod_max_disabled            = shade4
mod_mat_remove              = shade5
mod_mat_remove_no_hoover    = shade4
mod_mat_remove_down         = red_light
eco_clr                     = 0xff59aa68
smart_clr                   = 0xff18eaf1
high_clr                    = 0xffffa400
ultra_clr                   = 0xffff4eff
clip_0_clr                  = shade3
clip_1_clr                  = yellow
clip_2_clr                  = alarm_red
burger_normal               = shade5
burger_hoovered             = shade8
burger_clicked              = acc_2
empty_filter_slot           = shade2
text_search_on              = acc_2
text_search_off             = shade5
browse_acc                  = acc_2
tags_acc                    = acc_1
filter_label                = shade6
tutorial_clr                = india_yellow
block_acc                   = acc_1
block_left_acc              = acc_1
block_right_acc             = acc_2
mod_block_acc               = purple
block_disabled_frame_clr    = shade3
block_name                  = acc_2
block_back                  = back_2
midi_block_acc              = orange_dark
preset_name_alert_frame     = orange
preset_name_alert_info      = orange_dark
preset_name_alert_editor    = back_3
block_clip_clr              = alarm_red
tab_sel_on                  = acc_2
tab_clr                     = shade6
tab_back                    = back_2
tab_back_non_sel            = 0xff16181D
fav_icon                    = yellow
fav_icon_off                = shade4
patch_back                  = back_2
hcm_patch_back              = shade2
active_tag                  = acc_2
inactive_tag                = shade5
overwrite                   = orange
versionize                  = acc_2
tooltip                     = shade7
panic                       = red
save_alert                  = orange
# greyed texts stay readable: at the grey-out's alpha of 0.6 over the
# panel and block backs they keep a contrast of 3:1
grayed_out_label            = 0xffa0a0a0
active_voice_clr            = acc_2
inactive_voice_clr          = shade3
semiactive_voice_clr        = acc_2b
disabled_voice_clr          = shade2
mseg_line_clr               = acc_2
mseg_area_clr               = 0x3318eaf1
mseg_dot_clr                = shade9
mseg_crv_dot_clr            = acc_1
mseg_zero_line_clr          = shade5
mseg_snap_line_clr          = shade3
mseg_pos_dot_clr            = yellow
mseg_retrig_forced_on       = orange
lfo_snap_clr                = acc_2
scale_off                   = shade3
scale_on                    = acc_2
arp_grid                    = shade3
arp_quarter                 = shade4
arp_pos                     = yellow
arp_note_clr                = acc_2
arp_note_clr_off            = shade4

# texts, symbols and controls
text_disabled               = off_clr
text_off                    = off_clr
text_normal                 = on_clr
text_on                     = on_clr
text_selected               = acc_2
symb_disabled               = shade3
symb_off                    = shade5
symb_normal                 = shade7
symb_on                     = acc_2
symb_hoover                 = shade9
dot_on_clr                  = acc_2
dot_off_clr                 = shade4
choice_on                   = acc_2
slider_back_clr             = shade2
slider_selected             = acc_2
slider_selected_off         = shade5
slider_selected_text        = shade9
slider_normal_text          = shade7
bar_slider_val              = acc_2
bar_slider_back             = shade2
bar_slider_grab             = shade8
atv_pie_clr                 = acc_1
atv_zero_clr                = shade4
atv_disabled_clr            = shade3
atv_hoovered                = shade8
mod_src_value               = acc_1
mod_sel                     = acc_2
mod_normal                  = shade6
remove_cross_active         = shade6
remove_cross_hoovered       = red_light
remove_cross_clicked        = red
sel_indicator_default       = shade7
slider_sel_indicator        = acc_2
mod_sel_indicator           = acc_1

# window, popup menus and alerts
panel_back_clr              = 0xff000000
resize_grab_light           = shade5
resize_grab_dark            = shade1
popup_back_clr              = shade02
popup_back_highlighted      = back_3
popup_text_normal           = shade8
popup_text_highlighted      = shade9
popup_tick_clr              = acc_2
popup_tick_inactive         = shade4
popup_tick_off              = shade5
popup_header                = acc_1
popup_header_line           = shade3
alert_icon_clr              = acc_2b

# list boxes
lb_hoover_clr               = acc_2
lb_select_clr               = acc_1

# text editors
edit_frame                  = shade9

# MSEG display and LFO page, high contrast
hcm_mseg_area_clr           = 0x6618eaf1
hcm_mseg_snap_line_clr      = high_contrast_gray
hcm_mseg_zero_line_clr      = shade9

# the save dialog
dialog_back                 = shade1

# high contrast: the backs texts sit on go black (near black while
# editing), so that every text colour reads on them; dim and dark-red texts
# brighten, and the lilac accent turns white, so that it also reads on
# high_contrast_gray (the author editor's back).
hcm_back_2                  = shade0
hcm_block_back              = shade0
hcm_back_3                  = shade02
hcm_dialog_back             = shade0
hcm_tab_back_non_sel        = shade0
hcm_fav_icon_off            = high_contrast_gray
hcm_grayed_out_label        = high_contrast_gray
hcm_panic                   = red_light
hcm_dialog_red              = red_light
hcm_decomp_cancel           = red_light
hcm_mod_block_acc           = lila_soft
hcm_acc_1                   = shade9
