<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>vc::gui::CatalogueCategories</name>
    <message>
        <source>视频</source>
        <translation>Video</translation>
    </message>
    <message>
        <source>音频</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>高画质MP4</source>
        <translation>MP4 by quality</translation>
    </message>
    <message>
        <source>新一代视频</source>
        <translation>Modern video</translation>
    </message>
    <message>
        <source>新一代音频</source>
        <translation>Modern audio</translation>
    </message>
</context>
<context>
    <name>vc::gui::MediaFileFilters</name>
    <message>
        <source>所有媒体文件</source>
        <translation>All media files</translation>
    </message>
    <message>
        <source>所有文件</source>
        <translation>All files</translation>
    </message>
    <message>
        <source>视频文件</source>
        <translation>Video files</translation>
    </message>
    <message>
        <source>音频文件</source>
        <translation>Audio files</translation>
    </message>
    <message>
        <source>图片序列</source>
        <translation>Picture sequences</translation>
    </message>
    <message>
        <source>光盘文件与播放列表</source>
        <translation>Disc files and playlists</translation>
    </message>
</context>
<context>
    <name>vc::gui::TConversionWizard</name>
    <message>
        <source>视频信息</source>
        <translation>Video Information</translation>
    </message>
    <message>
        <source>视频编码器</source>
        <translation>Video Encoder</translation>
    </message>
    <message>
        <source>帧率</source>
        <translation>Frame Rate</translation>
    </message>
    <message>
        <source>视频码率(kbps)</source>
        <translation>Video Bitrate (kbps)</translation>
    </message>
    <message>
        <source>音频信息</source>
        <translation>Audio Information</translation>
    </message>
    <message>
        <source>音频编码器</source>
        <translation>Audio Encoder</translation>
    </message>
    <message>
        <source>声道</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>采样率</source>
        <translation>Sample Rate</translation>
    </message>
    <message>
        <source>音频码率(kbps)</source>
        <translation>Audio Bitrate (kbps)</translation>
    </message>
    <message>
        <source>返回(&amp;B)</source>
        <translation>&amp;Back</translation>
    </message>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>滤镜设置</source>
        <translation>Filters</translation>
    </message>
    <message>
        <source>开始(&amp;S)</source>
        <translation>&amp;Start</translation>
    </message>
    <message>
        <source>开始(&amp;S) </source>
        <translation>&amp;Start</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>取消(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>画面尺寸</source>
        <translation>Frame Size</translation>
    </message>
    <message>
        <source>无法写入文件夹:
%1</source>
        <translation>Cannot write in the folder:
%1</translation>
    </message>
</context>
<context>
    <name>vc::gui::TDvdSourceTab</name>
    <message>
        <source>DVD</source>
        <translation>DVD</translation>
    </message>
    <message>
        <source>光驱:</source>
        <translation>Drive:</translation>
    </message>
    <message>
        <source>标题:</source>
        <translation>Title:</translation>
    </message>
    <message>
        <source>视角:</source>
        <translation>Angle:</translation>
    </message>
    <message>
        <source>开始节:</source>
        <translation>From chapter:</translation>
    </message>
    <message>
        <source>终了节:</source>
        <translation>To chapter:</translation>
    </message>
</context>
<context>
    <name>vc::gui::TFilterPage</name>
    <message>
        <source>滤镜设置（LOGO水印文字水印字幕等）</source>
        <translation>Filters (logo, text, subtitles...)</translation>
    </message>
    <message>
        <source>滤镜设置（图片水印等..）</source>
        <translation>Filters (picture watermark...)</translation>
    </message>
    <message>
        <source>添加新滤镜</source>
        <translation>Add Filter</translation>
    </message>
    <message>
        <source>添加滤镜</source>
        <translation>Add Filter</translation>
    </message>
    <message>
        <source>新建滤镜</source>
        <translation>New filter</translation>
    </message>
    <message>
        <source>添加标准滤镜</source>
        <translation>Add Standard Filters</translation>
    </message>
    <message>
        <source>添加LOGO水印</source>
        <translation>Add Logo</translation>
    </message>
    <message>
        <source>添加文字水印</source>
        <translation>Add Text</translation>
    </message>
    <message>
        <source>添加字幕</source>
        <translation>Add Subtitles</translation>
    </message>
    <message>
        <source>修改</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>修改滤镜</source>
        <translation>Edit filter</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>删除滤镜</source>
        <translation>Delete filter</translation>
    </message>
    <message>
        <source>滤镜预览</source>
        <translation>Filter preview</translation>
    </message>
    <message>
        <source>过滤器预览</source>
        <translation>Filter preview</translation>
    </message>
    <message>
        <source>文字水印:“%1”</source>
        <translation>Text: “%1”</translation>
    </message>
    <message>
        <source>图片水印: %1</source>
        <translation>Picture: %1</translation>
    </message>
    <message>
        <source>字幕: %1</source>
        <translation>Subtitles: %1</translation>
    </message>
    <message>
        <source>水平翻转</source>
        <translation>flip horizontally</translation>
    </message>
    <message>
        <source>垂直翻转</source>
        <translation>flip vertically</translation>
    </message>
    <message>
        <source>旋转 %1°</source>
        <translation>turn %1°</translation>
    </message>
    <message>
        <source>方框 %1x%2</source>
        <translation>box %1x%2</translation>
    </message>
    <message>
        <source>负片</source>
        <translation>negative</translation>
    </message>
    <message>
        <source>标准滤镜: %1</source>
        <translation>Standard filters: %1</translation>
    </message>
    <message>
        <source>无</source>
        <translation>none</translation>
    </message>
</context>
<context>
    <name>vc::gui::TFormEditProfile</name>
    <message>
        <source>输出配置高级设置</source>
        <translation>Advanced Profile Settings</translation>
    </message>
    <message>
        <source>添加音频输出</source>
        <translation>New Audio Profile</translation>
    </message>
    <message>
        <source>New Audio Profile</source>
        <translation>New Audio Profile</translation>
    </message>
    <message>
        <source>添加视频输出</source>
        <translation>New Video Profile</translation>
    </message>
    <message>
        <source>New Video Profile</source>
        <translation>New Video Profile</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Delete Profile</source>
        <translation>Delete Profile</translation>
    </message>
    <message>
        <source>保存退出</source>
        <translation>Save and Exit</translation>
    </message>
    <message>
        <source>Save and Exit</source>
        <translation>Save and Exit</translation>
    </message>
    <message>
        <source>Are you sure to delete the profile?</source>
        <translation>Are you sure to delete the profile?</translation>
    </message>
    <message>
        <source>输出配置已修改，但还没有保存到配置文件。
不保存时，修改只在本次运行中有效。</source>
        <translation>The profiles were changed but not saved to the profile file yet.
Without saving, the changes last only until the program ends.</translation>
    </message>
    <message>
        <source>不保存</source>
        <translation>Don&apos;t Save</translation>
    </message>
    <message>
        <source>继续编辑</source>
        <translation>Keep Editing</translation>
    </message>
</context>
<context>
    <name>vc::gui::TFormLogoFilter</name>
    <message>
        <source>LOGO水印滤镜</source>
        <translation>Logo Filter</translation>
    </message>
    <message>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <source>Y</source>
        <translation>Y</translation>
    </message>
    <message>
        <source>PNG files (*.png)</source>
        <translation>PNG files (*.png)</translation>
    </message>
    <message>
        <source>LOGO路径</source>
        <translation>Logo file</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>放弃</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>vc::gui::TFormNewBatch</name>
    <message>
        <source>批量向导</source>
        <translation>Batch Wizard</translation>
    </message>
    <message>
        <source>请添加批量文件</source>
        <translation>Add the files to convert</translation>
    </message>
    <message>
        <source>文件列表</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>添加(&amp;A)</source>
        <translation>&amp;Add...</translation>
    </message>
    <message>
        <source>移除(&amp;R)</source>
        <translation>&amp;Remove</translation>
    </message>
    <message>
        <source>输出配置:</source>
        <translation>Output profile:</translation>
    </message>
    <message>
        <source>输出分类:</source>
        <translation>Category:</translation>
    </message>
    <message>
        <source>保存路径:</source>
        <translation>Save to:</translation>
    </message>
    <message>
        <source>Select Video/Audio Files...</source>
        <translation>Select Video/Audio Files...</translation>
    </message>
    <message>
        <source>以下目标文件已经存在，是否替换？
%1</source>
        <translation>These files already exist. Replace them?
%1</translation>
    </message>
    <message>
        <source>重复添加</source>
        <translation>listed twice</translation>
    </message>
    <message>
        <source>与 %1 同名</source>
        <translation>same name as %1</translation>
    </message>
    <message>
        <source>正被任务 %1 使用</source>
        <translation>written by task %1</translation>
    </message>
    <message>
        <source>%1（%2）→ %3</source>
        <translation>%1 (%2) → %3</translation>
    </message>
    <message>
        <source>以下文件的目标文件名已被占用，是否改用编号的文件名？
%1</source>
        <translation>The output names of these files are taken. Write them to numbered names?
%1</translation>
    </message>
    <message>
        <source>添加文件夹(&amp;D)…</source>
        <translation>Add &amp;folder…</translation>
    </message>
    <message>
        <source>包括子文件夹</source>
        <translation>Include sub-folders</translation>
    </message>
    <message>
        <source>选择一个含有视频/音频文件的文件夹</source>
        <translation>Choose a folder with video/audio files</translation>
    </message>
    <message>
        <source>目标文件就是源文件，不能覆盖它:
%1</source>
        <translation>The target is the source file itself; it cannot be overwritten:
%1</translation>
    </message>
</context>
<context>
    <name>vc::gui::TFormNewConversion</name>
    <message>
        <source>新建转换</source>
        <translation>New Conversion</translation>
    </message>
    <message>
        <source>第一步：选择输入文件；第二步：选择输出配置；第三步：点击“开始”</source>
        <translation>Step 1: choose the input file; step 2: choose the output profile; step 3: press “Start”</translation>
    </message>
    <message>
        <source>Select Video/Audio File...</source>
        <translation>Select Video/Audio File...</translation>
    </message>
    <message>
        <source>输入文件:</source>
        <translation>Input file:</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>输出配置:</source>
        <translation>Output profile:</translation>
    </message>
    <message>
        <source>输出分类:</source>
        <translation>Category:</translation>
    </message>
    <message>
        <source>保存路径:</source>
        <translation>Save to:</translation>
    </message>
    <message>
        <source>目标文件已经存在，是否替换？
%1</source>
        <translation>The target file already exists. Replace it?
%1</translation>
    </message>
    <message>
        <source>视频预览</source>
        <translation>Video Preview</translation>
    </message>
    <message>
        <source>目标文件就是源文件，不能覆盖它:
%1</source>
        <translation>The target is the source file itself; it cannot be overwritten:
%1</translation>
    </message>
    <message>
        <source>保留原来的滤镜</source>
        <translation>Keep the earlier filters</translation>
    </message>
</context>
<context>
    <name>vc::gui::TFormStdFilter</name>
    <message>
        <source>自定义标准滤镜</source>
        <translation>Standard Filters</translation>
    </message>
    <message>
        <source>Vertical Flip</source>
        <translation>Vertical Flip</translation>
    </message>
    <message>
        <source>Horizontal Flip</source>
        <translation>Horizontal Flip</translation>
    </message>
    <message>
        <source>Negate</source>
        <translation>Negate</translation>
    </message>
    <message>
        <source>Rotate</source>
        <translation>Rotate</translation>
    </message>
    <message>
        <source>Degrees</source>
        <translation>Degrees</translation>
    </message>
    <message>
        <source>Draw Box</source>
        <translation>Draw Box</translation>
    </message>
    <message>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <source>Y</source>
        <translation>Y</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>Height</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Color</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>放弃</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>vc::gui::TFormSubtitleFilter</name>
    <message>
        <source>字幕</source>
        <translation>Subtitles</translation>
    </message>
    <message>
        <source>SSA Files(*.ssa)</source>
        <translation>SSA Files(*.ssa)</translation>
    </message>
    <message>
        <source>ASS Files(*.ass)</source>
        <translation>ASS Files(*.ass)</translation>
    </message>
    <message>
        <source>SRT Files(*.srt)</source>
        <translation>SRT Files(*.srt)</translation>
    </message>
    <message>
        <source>Other Subtitle Files(*.txt)</source>
        <translation>Other Subtitle Files(*.txt)</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>字体</source>
        <translation>Font</translation>
    </message>
    <message>
        <source>字体颜色</source>
        <translation>Font color</translation>
    </message>
    <message>
        <source>编码</source>
        <translation>Character set</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>vc::gui::TFormTextFilter</name>
    <message>
        <source>文本水印</source>
        <translation>Text Watermark</translation>
    </message>
    <message>
        <source>文本</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>字体颜色</source>
        <translation>Font color</translation>
    </message>
    <message>
        <source>X,Y</source>
        <translation>X, Y</translation>
    </message>
    <message>
        <source>字体大小</source>
        <translation>Font size</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>放弃</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>选择其他字体文件</source>
        <translation>Choose another font file</translation>
    </message>
    <message>
        <source>字体</source>
        <translation>Font</translation>
    </message>
    <message>
        <source>选择字体文件</source>
        <translation>Select a Font File</translation>
    </message>
    <message>
        <source>字体文件 (*.ttf *.otf *.ttc)</source>
        <translation>Font files (*.ttf *.otf *.ttc)</translation>
    </message>
</context>
<context>
    <name>vc::gui::TFramePreview</name>
    <message>
        <source>can not open the file %1!</source>
        <translation>can not open the file %1!</translation>
    </message>
    <message>
        <source>开始[%1]</source>
        <translation>Start[%1]</translation>
    </message>
    <message>
        <source>结尾[%1]</source>
        <translation>End[%1]</translation>
    </message>
    <message>
        <source>时间设置</source>
        <translation>Time Settings</translation>
    </message>
    <message>
        <source>设置开始 (I)</source>
        <translation>Set Start (I)</translation>
    </message>
    <message>
        <source>设置结尾 (O)</source>
        <translation>Set End (O)</translation>
    </message>
    <message>
        <source>清除标记</source>
        <translation>Clear Marks</translation>
    </message>
    <message>
        <source>静音</source>
        <translation>Mute</translation>
    </message>
    <message>
        <source>音量</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>位置: %1 影片长度: %2</source>
        <translation>Position: %1 Length: %2</translation>
    </message>
    <message>
        <source>开始标记必须在结尾标记之前, 没有设置</source>
        <translation>The start mark must come before the end mark; not set</translation>
    </message>
    <message>
        <source>结尾标记必须在开始标记之后, 没有设置</source>
        <translation>The end mark must come after the start mark; not set</translation>
    </message>
    <message>
        <source>暂停 (空格)</source>
        <translation>Pause (Space)</translation>
    </message>
    <message>
        <source>播放 (空格)</source>
        <translation>Play (Space)</translation>
    </message>
</context>
<context>
    <name>vc::gui::TFrameProfile</name>
    <message>
        <source>格式描述</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>文件格式</source>
        <translation>File format</translation>
    </message>
    <message>
        <source>格式后缀</source>
        <translation>Extension</translation>
    </message>
    <message>
        <source>音频设置</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>采样率</source>
        <translation>Sample Rate</translation>
    </message>
    <message>
        <source>音频编码器</source>
        <translation>Audio Encoder</translation>
    </message>
    <message>
        <source>声道</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>音频码率(kbps)</source>
        <translation>Audio Bitrate (kbps)</translation>
    </message>
    <message>
        <source>视频设置</source>
        <translation>Video</translation>
    </message>
    <message>
        <source>视频编码器</source>
        <translation>Video Encoder</translation>
    </message>
    <message>
        <source>帧率</source>
        <translation>Frame Rate</translation>
    </message>
    <message>
        <source>视频码率(kbps)</source>
        <translation>Video Bitrate (kbps)</translation>
    </message>
    <message>
        <source>画面尺寸</source>
        <translation>Frame Size</translation>
    </message>
    <message>
        <source>按码率</source>
        <translation>By bit rate</translation>
    </message>
    <message>
        <source>按质量</source>
        <translation>By quality</translation>
    </message>
    <message>
        <source>数值越小画质越好、文件越大(H.264/H.265 常用 18–28,AV1/VP9 常用 24–40)</source>
        <translation>Lower values give better pictures and larger files (H.264/H.265: usually 18–28, AV1/VP9: usually 24–40)</translation>
    </message>
    <message>
        <source>画面尺寸为上限(只缩小,保持比例)</source>
        <translation>Frame size is a limit (only shrink, keep the shape)</translation>
    </message>
    <message>
        <source>已符合要求的流直接复制,不重新编码</source>
        <translation>Copy a stream that already matches instead of re-encoding it</translation>
    </message>
    <message>
        <source>源文件的视频或音频流已是此格式的编码、画面尺寸和帧率(或采样率和声道),且码率不高于此格式时,原样复制该流</source>
        <translation>A video or audio stream of the source that already has this profile&apos;s codec, picture size and frame rate (or sample rate and channels), at no more than its bit rate, is copied as it is</translation>
    </message>
    <message>
        <source>码率控制</source>
        <translation>Rate control</translation>
    </message>
    <message>
        <source>质量(CRF)</source>
        <translation>Quality (CRF)</translation>
    </message>
    <message>
        <source>保持原样</source>
        <translation>As it is</translation>
    </message>
    <message>
        <source>分享 (-16 LUFS)</source>
        <translation>Sharing (-16 LUFS)</translation>
    </message>
    <message>
        <source>广播 (-23 LUFS)</source>
        <translation>Broadcast (-23 LUFS)</translation>
    </message>
    <message>
        <source>先测量整段声音的响度(EBU R128),再调整到目标响度</source>
        <translation>Measures the loudness of all the sound first (EBU R128), then brings it to the target</translation>
    </message>
    <message>
        <source>响度标准化</source>
        <translation>Normalise loudness</translation>
    </message>
    <message>
        <source>按目标大小</source>
        <translation>By target size</translation>
    </message>
    <message>
        <source>按质量时编码器以恒定质量因子(CRF)编码,文件大小随画面内容而定;按目标大小时由时长算出码率,分两遍编码</source>
        <translation>By quality the encoder works at a constant rate factor (CRF): the file size follows the picture content. By target size the bit rate is worked out from the length, and the video is encoded in two passes</translation>
    </message>
    <message>
        <source>输出文件的大小上限(1 MB = 1,000,000 字节)</source>
        <translation>The most the output file may take (1 MB = 1,000,000 bytes)</translation>
    </message>
    <message>
        <source>目标大小(MB)</source>
        <translation>Target size (MB)</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>auto</translation>
    </message>
    <message>
        <source>%1 不在列表中，保持不变</source>
        <translation>%1 is not in the list: kept</translation>
    </message>
    <message>
        <source>此格式的画面尺寸 %1 不在列表中，保持不变；在列表中选择尺寸会替换它（选“Original”则保持源的尺寸）。</source>
        <translation>This profile&apos;s frame size %1 is not in the list and is kept as it is; choosing a size in the list replaces it (&quot;Original&quot; keeps the source&apos;s size).</translation>
    </message>
    <message>
        <source>保持比例,加黑边</source>
        <translation>Keep the shape, add black bars</translation>
    </message>
    <message>
        <source>保持比例,非方形像素</source>
        <translation>Keep the shape, non-square pixels</translation>
    </message>
    <message>
        <source>拉伸填满</source>
        <translation>Stretch to fill</translation>
    </message>
    <message>
        <source>画面与输出画面尺寸的宽高比不同时:缩放到画面内并以黑边补足;填满画面并以像素宽高比保持原比例;或拉伸填满</source>
        <translation>When the picture and the output frame differ in shape: scale the picture inside the frame and fill the rest with black; fill the frame and keep the shape through the pixel aspect; or stretch it to fill</translation>
    </message>
    <message>
        <source>画面比例</source>
        <translation>Picture shape</translation>
    </message>
    <message>
        <source>固定帧率(较低帧率的源也按此帧率输出)</source>
        <translation>Fixed frame rate (slower sources are output at this rate too)</translation>
    </message>
    <message>
        <source>不勾选时帧率为上限,帧率较低的源保持自己的帧率</source>
        <translation>Unchecked, the frame rate is a limit and slower sources keep their own rate</translation>
    </message>
</context>
<context>
    <name>vc::gui::TFrameVideoInfo</name>
    <message>
        <source>Video Information</source>
        <translation>Video Information</translation>
    </message>
    <message>
        <source>Video Encoder</source>
        <translation>Video Encoder</translation>
    </message>
    <message>
        <source>Frame Rate</source>
        <translation>Frame Rate</translation>
    </message>
    <message>
        <source>Frame Size</source>
        <translation>Frame Size</translation>
    </message>
    <message>
        <source>Bitrate(kbps)</source>
        <translation>Bitrate(kbps)</translation>
    </message>
    <message>
        <source>Audio Information</source>
        <translation>Audio Information</translation>
    </message>
    <message>
        <source>Audio Encoder</source>
        <translation>Audio Encoder</translation>
    </message>
    <message>
        <source>Channels</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>Sample Rate</source>
        <translation>Sample Rate</translation>
    </message>
    <message>
        <source>质量 CRF %1</source>
        <translation>Quality CRF %1</translation>
    </message>
    <message>
        <source>目标大小 %1 MB</source>
        <translation>Target size %1 MB</translation>
    </message>
    <message>
        <source>%1 声道</source>
        <translation>%1 channels</translation>
    </message>
    <message>
        <source>%1 GB</source>
        <translation>%1 GB</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation>%1 KB</translation>
    </message>
    <message>
        <source>源文件</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>输出</source>
        <translation>Output</translation>
    </message>
    <message>
        <source>源文件: -</source>
        <translation>Source: -</translation>
    </message>
    <message>
        <source>(无视频)</source>
        <translation>(no video)</translation>
    </message>
    <message>
        <source>(无声音)</source>
        <translation>(no sound)</translation>
    </message>
    <message>
        <source>源文件: 时长 %1，大小 %2，格式 %3</source>
        <translation>Source: length %1, size %2, format %3</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>估计输出大小: -</source>
        <translation>Estimated output size: -</translation>
    </message>
    <message>
        <source>估计输出大小: 约 %1</source>
        <translation>Estimated output size: about %1</translation>
    </message>
    <message>
        <source>估计输出大小: %1</source>
        <translation>Estimated output size: %1</translation>
    </message>
</context>
<context>
    <name>vc::gui::TProfileChooser</name>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>输出配置高级设置</source>
        <translation>Advanced Profile Settings</translation>
    </message>
</context>
</TS>
