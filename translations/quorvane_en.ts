<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>AuthenticodeSignature</name>
    <message>
        <source>无效时间</source>
        <translation>Invalid time</translation>
    </message>
    <message>
        <source>签名内容的摘要与签名属性中的不符</source>
        <translation>Digest of the signed content does not match the one in the signed attributes</translation>
    </message>
    <message>
        <source>证书包中没有签名者的证书</source>
        <translation>Signer&apos;s certificate is not in the certificate bag</translation>
    </message>
    <message>
        <source>没有签名者</source>
        <translation>No signer</translation>
    </message>
    <message>
        <source>签名值与签名者证书的公钥不符</source>
        <translation>Signature value does not match the signer certificate&apos;s public key</translation>
    </message>
    <message>
        <source>OpenSSL错误 %1</source>
        <translation>OpenSSL error %1</translation>
    </message>
    <message>
        <source>签名内容的编码无效</source>
        <translation>Invalid encoding of the signed content</translation>
    </message>
    <message>
        <source>签名无法验证</source>
        <translation>Signature cannot be verified</translation>
    </message>
    <message>
        <source>没有签名数据</source>
        <translation>No signed data</translation>
    </message>
    <message>
        <source>不是有效的PKCS#7数据(%1)</source>
        <translation>Not valid PKCS#7 data (%1)</translation>
    </message>
    <message>
        <source>DER解码失败</source>
        <translation>DER decoding failed</translation>
    </message>
    <message>
        <source>不是PKCS#7 SignedData</source>
        <translation>Not PKCS#7 SignedData</translation>
    </message>
    <message>
        <source>签名内容不是SpcIndirectDataContent(%1)</source>
        <translation>Signed content is not SpcIndirectDataContent (%1)</translation>
    </message>
    <message>
        <source>SpcIndirectDataContent的编码无效</source>
        <translation>Invalid encoding of SpcIndirectDataContent</translation>
    </message>
</context>
<context>
    <name>ByteSearch</name>
    <message>
        <source>无效的十六进制字符: %1</source>
        <translation>Invalid hex character: %1</translation>
    </message>
    <message>
        <source>十六进制字节不完整</source>
        <translation>Incomplete hex byte</translation>
    </message>
    <message>
        <source>请输入要查找的内容</source>
        <translation>Enter the text to find</translation>
    </message>
    <message>
        <source>至少需要一个确定的字节</source>
        <translation>At least one exact byte is required</translation>
    </message>
    <message>
        <source>不是单字节字符: %1</source>
        <translation>Not a single-byte character: %1</translation>
    </message>
</context>
<context>
    <name>CertificateRows</name>
    <message>
        <source>dwLength小于8，找不到下一项，证书表在此结束</source>
        <translation>dwLength is less than 8, next entry cannot be found; certificate table ends here</translation>
    </message>
    <message>
        <source>本项超出文件末尾，证书表在此结束</source>
        <translation>Entry extends past end of file; certificate table ends here</translation>
    </message>
    <message>
        <source>本项超出证书表的末尾(目录项的Size)</source>
        <translation>Entry extends past end of certificate table (directory entry Size)</translation>
    </message>
    <message>
        <source>签名数据</source>
        <translation>Signed data</translation>
    </message>
    <message>
        <source>无法解析: %1</source>
        <translation>Cannot parse: %1</translation>
    </message>
    <message>
        <source>签名摘要</source>
        <translation>Signed digest</translation>
    </message>
    <message>
        <source>签名中记录的文件摘要(算法OID %1)</source>
        <translation>File digest recorded in the signature (algorithm OID %1)</translation>
    </message>
    <message>
        <source>按Authenticode规则计算: 跳过CheckSum、证书表目录项和证书表</source>
        <translation>Computed per Authenticode rules: skips CheckSum, the certificate table directory entry and the certificate table</translation>
    </message>
    <message>
        <source>文件摘要</source>
        <translation>File digest</translation>
    </message>
    <message>
        <source>摘要比较</source>
        <translation>Digest comparison</translation>
    </message>
    <message>
        <source>签名摘要一致</source>
        <translation>Digests match</translation>
    </message>
    <message>
        <source>签名摘要不一致</source>
        <translation>Digests do not match</translation>
    </message>
    <message>
        <source>签名后文件未被修改</source>
        <translation>File not modified since signing</translation>
    </message>
    <message>
        <source>签名后文件被修改过，或签名不属于此文件</source>
        <translation>File modified after signing, or signature does not belong to this file</translation>
    </message>
    <message>
        <source>无法计算: 不支持的摘要算法%1</source>
        <translation>Cannot compute: unsupported digest algorithm %1</translation>
    </message>
    <message>
        <source>无法比较</source>
        <translation>Cannot compare</translation>
    </message>
    <message>
        <source>签名完整性</source>
        <translation>Signature integrity</translation>
    </message>
    <message>
        <source>签名数据完整</source>
        <translation>Signed data intact</translation>
    </message>
    <message>
        <source>签名数据已损坏: %1</source>
        <translation>Signed data corrupted: %1</translation>
    </message>
    <message>
        <source>用签名者证书的公钥验证签名</source>
        <translation>Signature verified with the signer certificate&apos;s public key</translation>
    </message>
    <message>
        <source>信任</source>
        <translation>Trust</translation>
    </message>
    <message>
        <source>只检查了签名的完整性，未判断证书是否可信</source>
        <translation>Only signature integrity checked; certificate trust not evaluated</translation>
    </message>
    <message>
        <source>时间戳</source>
        <translation>Time stamp</translation>
    </message>
    <message>
        <source>有</source>
        <translation>Present</translation>
    </message>
    <message>
        <source>未检查时间戳</source>
        <translation>Time stamp not checked</translation>
    </message>
    <message>
        <source>签名者</source>
        <translation>Signer</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>(证书包中没有其证书)</source>
        <translation>(its certificate is not in the certificate bag)</translation>
    </message>
    <message>
        <source>颁发者: %1   序列号: %2   摘要算法: %3</source>
        <translation>Issuer: %1   Serial number: %2   Digest algorithm: %3</translation>
    </message>
    <message>
        <source>签名者 %1</source>
        <translation>Signer %1</translation>
    </message>
    <message>
        <source>签名者的证书</source>
        <translation>Signer&apos;s certificate</translation>
    </message>
    <message>
        <source>证书包中的第%1个证书</source>
        <translation>Certificate #%1 in the certificate bag</translation>
    </message>
    <message>
        <source>颁发者</source>
        <translation>Issuer</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>有效期</source>
        <translation>Validity</translation>
    </message>
    <message>
        <source>%1 至 %2</source>
        <translation>%1 to %2</translation>
    </message>
    <message>
        <source>未与当前时间比较</source>
        <translation>Not compared with the current time</translation>
    </message>
    <message>
        <source>签名算法</source>
        <translation>Signature algorithm</translation>
    </message>
    <message>
        <source>嵌套签名 %1</source>
        <translation>Nested signature %1</translation>
    </message>
    <message>
        <source>签名者的未签名属性中的另一个签名</source>
        <translation>Another signature in the signer&apos;s unsigned attributes</translation>
    </message>
    <message>
        <source>嵌套签名</source>
        <translation>Nested signature</translation>
    </message>
    <message>
        <source>另有%1个未读取</source>
        <translation>%1 more not read</translation>
    </message>
    <message>
        <source>嵌套过深或过多</source>
        <translation>Nested too deep or too many</translation>
    </message>
    <message>
        <source>填充</source>
        <translation>Padding</translation>
    </message>
    <message>
        <source>签名数据后的%1字节不全为0</source>
        <translation>The %1 bytes after the signed data are not all 0</translation>
    </message>
    <message>
        <source>签名数据后应只有补齐到8字节的0</source>
        <translation>Only zero padding to an 8-byte boundary should follow the signed data</translation>
    </message>
    <message>
        <source>无证书表</source>
        <translation>No certificate table</translation>
    </message>
    <message>
        <source>证书表不在文件中</source>
        <translation>Certificate table is not in the file</translation>
    </message>
    <message>
        <source>证书 %1</source>
        <translation>Certificate %1</translation>
    </message>
    <message>
        <source>问题</source>
        <translation>Problem</translation>
    </message>
    <message>
        <source>内容</source>
        <translation>Content</translation>
    </message>
    <message>
        <source>%1字节</source>
        <translation>%1 bytes</translation>
    </message>
    <message>
        <source>只解析PKCS_SIGNED_DATA类型的证书</source>
        <translation>Only PKCS_SIGNED_DATA certificates are parsed</translation>
    </message>
    <message>
        <source>证书表位于PE头中(偏移%1)</source>
        <translation>Certificate table lies in the PE header (offset %1)</translation>
    </message>
    <message>
        <source>证书表超出文件末尾(偏移%1，大小%2)</source>
        <translation>Certificate table extends past end of file (offset %1, size %2)</translation>
    </message>
    <message>
        <source>证书表末尾的%1字节不足一项</source>
        <translation>The last %1 bytes of the certificate table are too short for an entry</translation>
    </message>
    <message>
        <source>证书表中没有证书</source>
        <translation>No certificates in the certificate table</translation>
    </message>
</context>
<context>
    <name>CertificateWalk</name>
    <message>
        <source>未知类型(%1)</source>
        <translation>Unknown type (%1)</translation>
    </message>
    <message>
        <source>未知版本(%1)</source>
        <translation>Unknown revision (%1)</translation>
    </message>
</context>
<context>
    <name>ClrRows</name>
    <message>
        <source>无.NET头</source>
        <translation>No .NET header</translation>
    </message>
    <message>
        <source>.NET头不在文件中</source>
        <translation>.NET header is not in the file</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>元数据</source>
        <translation>Metadata</translation>
    </message>
    <message>
        <source>元数据不在文件中</source>
        <translation>Metadata is not in the file</translation>
    </message>
    <message>
        <source>元数据签名</source>
        <translation>Metadata signature</translation>
    </message>
    <message>
        <source>BSJB   偏移: %1</source>
        <translation>BSJB   Offset: %1</translation>
    </message>
    <message>
        <source>不是BSJB，元数据无效</source>
        <translation>Not BSJB, invalid metadata</translation>
    </message>
    <message>
        <source>元数据版本</source>
        <translation>Metadata version</translation>
    </message>
    <message>
        <source>元数据格式的版本</source>
        <translation>Version of the metadata format</translation>
    </message>
    <message>
        <source>运行时版本</source>
        <translation>Runtime version</translation>
    </message>
    <message>
        <source>程序要求的运行时版本</source>
        <translation>Runtime version required by the program</translation>
    </message>
    <message>
        <source>流 %1</source>
        <translation>Stream %1</translation>
    </message>
    <message>
        <source>相对元数据的偏移   大小: %1   文件偏移: %2</source>
        <translation>Offset relative to metadata   Size: %1   File offset: %2</translation>
    </message>
    <message>
        <source>流头不完整</source>
        <translation>Incomplete stream header</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>用法: quorvane [选项] [文件]
查看和编辑 Windows PE 文件（PE32 与 PE32+）。

选项:
  -h, --help     显示此帮助并退出
  -v, --version  显示版本并退出
  --lang en      使用英文界面

参数:
  文件           启动后打开的文件，与拖放到窗口上相同
</source>
        <translation>Usage: quorvane [options] [file]
View and edit Windows PE files (PE32 and PE32+).

Options:
  -h, --help     Show this help and exit
  -v, --version  Show version and exit
  --lang en      Use the English interface

Arguments:
  file           File to open at startup, same as dropping it onto the window
</translation>
    </message>
    <message>
        <source>不支持的语言: %1</source>
        <translation>Unsupported language: %1</translation>
    </message>
    <message>
        <source>  --quit-after-open
                 打开文件、建好所有页面后退出
</source>
        <translation>  --quit-after-open
                 open the file, build all its pages, then quit
</translation>
    </message>
</context>
<context>
    <name>DebugRows</name>
    <message>
        <source>未知</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>COFF调试信息(行号、符号表)</source>
        <translation>COFF debug info (line numbers, symbol table)</translation>
    </message>
    <message>
        <source>CodeView调试信息(PDB文件)</source>
        <translation>CodeView debug info (PDB file)</translation>
    </message>
    <message>
        <source>帧指针省略(FPO)信息</source>
        <translation>Frame pointer omission (FPO) info</translation>
    </message>
    <message>
        <source>DBG文件的位置</source>
        <translation>Location of the DBG file</translation>
    </message>
    <message>
        <source>.pdata的副本</source>
        <translation>Copy of .pdata</translation>
    </message>
    <message>
        <source>映像到源映像的地址映射</source>
        <translation>Address map from image to source image</translation>
    </message>
    <message>
        <source>源映像到映像的地址映射</source>
        <translation>Address map from source image to image</translation>
    </message>
    <message>
        <source>Borland保留</source>
        <translation>Reserved by Borland</translation>
    </message>
    <message>
        <source>保留</source>
        <translation>Reserved</translation>
    </message>
    <message>
        <source>VC++功能的使用计数</source>
        <translation>Usage counts of VC++ features</translation>
    </message>
    <message>
        <source>按配置优化(PGO)的信息</source>
        <translation>Profile-guided optimization (PGO) info</translation>
    </message>
    <message>
        <source>增量链接时代码生成</source>
        <translation>Incremental link-time code generation</translation>
    </message>
    <message>
        <source>可重现构建(时间戳为哈希)</source>
        <translation>Reproducible build (time stamp is a hash)</translation>
    </message>
    <message>
        <source>扩展的DLL特性</source>
        <translation>Extended DLL characteristics</translation>
    </message>
    <message>
        <source>未知类型</source>
        <translation>Unknown type</translation>
    </message>
    <message>
        <source>未知的CodeView格式</source>
        <translation>Unknown CodeView format</translation>
    </message>
    <message>
        <source>格式</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>与PDB文件匹配的签名</source>
        <translation>Signature matching the PDB file</translation>
    </message>
    <message>
        <source>偏移</source>
        <translation>Offset</translation>
    </message>
    <message>
        <source>CodeView信息在PDB中的偏移(总为0)</source>
        <translation>Offset of the CodeView info in the PDB (always 0)</translation>
    </message>
    <message>
        <source>签名</source>
        <translation>Signature</translation>
    </message>
    <message>
        <source>与PDB文件匹配的签名(时间戳): %1</source>
        <translation>Signature matching the PDB file (time stamp): %1</translation>
    </message>
    <message>
        <source>PDB文件的更新次数，与PDB文件匹配</source>
        <translation>Age of the PDB file, must match the PDB file</translation>
    </message>
    <message>
        <source>PDB文件的路径</source>
        <translation>Path of the PDB file</translation>
    </message>
    <message>
        <source>(过长，已截断)</source>
        <translation>(too long, truncated)</translation>
    </message>
    <message>
        <source>PDB路径</source>
        <translation>PDB path</translation>
    </message>
    <message>
        <source>哈希长度</source>
        <translation>Hash length</translation>
    </message>
    <message>
        <source>其后哈希的字节数</source>
        <translation>Number of hash bytes that follow</translation>
    </message>
    <message>
        <source>%1字节</source>
        <translation>%1 bytes</translation>
    </message>
    <message>
        <source>只显示前%1字节</source>
        <translation>Only the first %1 bytes shown</translation>
    </message>
    <message>
        <source>哈希</source>
        <translation>Hash</translation>
    </message>
    <message>
        <source>构建输入的哈希 %1</source>
        <translation>Hash of the build inputs %1</translation>
    </message>
    <message>
        <source>未知的POGO签名</source>
        <translation>Unknown POGO signature</translation>
    </message>
    <message>
        <source>POGO记录的签名</source>
        <translation>Signature of the POGO records</translation>
    </message>
    <message>
        <source>RVA: %1   大小: %2</source>
        <translation>RVA: %1   Size: %2</translation>
    </message>
    <message>
        <source>VC++ 11之前的编译器生成的目标文件数</source>
        <translation>Number of object files produced by compilers before VC++ 11</translation>
    </message>
    <message>
        <source>C/C++编译器生成的目标文件数</source>
        <translation>Number of object files produced by the C/C++ compiler</translation>
    </message>
    <message>
        <source>使用/GS(缓冲区安全检查)编译的目标文件数</source>
        <translation>Number of object files compiled with /GS (buffer security check)</translation>
    </message>
    <message>
        <source>使用/sdl(安全开发生命周期检查)编译的目标文件数</source>
        <translation>Number of object files compiled with /sdl (Security Development Lifecycle checks)</translation>
    </message>
    <message>
        <source>使用guardN编译的目标文件数</source>
        <translation>Number of object files compiled with guardN</translation>
    </message>
    <message>
        <source>数据</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>数据不在文件中(偏移超出文件末尾)</source>
        <translation>Data is not in the file (offset past end of file)</translation>
    </message>
    <message>
        <source>数据超出文件末尾，只读取文件内的%1字节</source>
        <translation>Data extends past end of file; only the %1 bytes in the file are read</translation>
    </message>
    <message>
        <source>标志</source>
        <translation>Flags</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>数据太短，无法解析</source>
        <translation>Data too short to parse</translation>
    </message>
    <message>
        <source>无调试目录</source>
        <translation>No debug directory</translation>
    </message>
    <message>
        <source>调试目录不在任何节中</source>
        <translation>Debug directory is not in any section</translation>
    </message>
    <message>
        <source>调试项 %1: %2</source>
        <translation>Debug entry %1: %2</translation>
    </message>
    <message>
        <source>类型 %1: %2</source>
        <translation>Type %1: %2</translation>
    </message>
    <message>
        <source>%1项不在文件中</source>
        <translation>%1 entries are not in the file</translation>
    </message>
    <message>
        <source>目录大小0x%1不是28的倍数，末尾%2字节不成调试项</source>
        <translation>Directory size 0x%1 is not a multiple of 28; the last %2 bytes do not form a debug entry</translation>
    </message>
</context>
<context>
    <name>DelayImportRows</name>
    <message>
        <source>DLL名称不在文件中</source>
        <translation>DLL name is not in the file</translation>
    </message>
    <message>
        <source>名称表不在文件中</source>
        <translation>Name table is not in the file</translation>
    </message>
    <message>
        <source>共%1个函数(已截断)</source>
        <translation>%1 functions (truncated)</translation>
    </message>
    <message>
        <source>共%1个函数</source>
        <translation>%1 functions</translation>
    </message>
    <message>
        <source>名称表超出文件末尾</source>
        <translation>Name table extends past end of file</translation>
    </message>
    <message>
        <source>IAT不在文件中</source>
        <translation>IAT is not in the file</translation>
    </message>
    <message>
        <source>旧格式(VA)</source>
        <translation>Old format (VA)</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>延迟导入表超出文件末尾</source>
        <translation>Delay-load import table extends past end of file</translation>
    </message>
    <message>
        <source>无延迟导入表</source>
        <translation>No delay-load import table</translation>
    </message>
    <message>
        <source>延迟导入表不在任何节中</source>
        <translation>Delay-load import table is not in any section</translation>
    </message>
    <message>
        <source>延迟导入表为空</source>
        <translation>Delay-load import table is empty</translation>
    </message>
    <message>
        <source>函数名</source>
        <translation>Function name</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Hint</translation>
    </message>
    <message>
        <source>IAT偏移</source>
        <translation>IAT offset</translation>
    </message>
    <message>
        <source>IAT值</source>
        <translation>IAT value</translation>
    </message>
    <message>
        <source>INT值</source>
        <translation>INT value</translation>
    </message>
    <message>
        <source>绑定IAT值</source>
        <translation>Bound IAT value</translation>
    </message>
    <message>
        <source>卸载IAT值</source>
        <translation>Unload IAT value</translation>
    </message>
    <message>
        <source>序号: %1</source>
        <translation>Ordinal: %1</translation>
    </message>
    <message>
        <source>十进制: %1</source>
        <translation>Decimal: %1</translation>
    </message>
    <message>
        <source>(名称不在文件中)</source>
        <translation>(name is not in the file)</translation>
    </message>
    <message>
        <source>文件偏移: %1</source>
        <translation>File offset: %1</translation>
    </message>
</context>
<context>
    <name>DelayImportView</name>
    <message>
        <source>[延迟导入表]数目:%1  [函数]数目:%2</source>
        <translation>[Delay-load import tables]: %1  [Functions]: %2</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
</context>
<context>
    <name>DialogAbout</name>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Quorvane：  Quorvane</source>
        <translation>Quorvane:  Quorvane</translation>
    </message>
    <message>
        <source>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;Arial&apos;; font-size:10pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot;-qt-paragraph-type:empty; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;br /&gt;&lt;/p&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-family:&apos;SimSun&apos;; font-size:9pt;&quot;&gt;版本： 0.1.0&lt;/span&gt;&lt;/p&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-family:&apos;SimSun&apos;; font-size:9pt;&quot;&gt;发布时间： 2019-12-23&lt;/span&gt;&lt;/p&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-family:&apos;SimSun&apos;; font-size:9pt;&quot;&gt;作者： Quorvane&lt;/span&gt;&lt;/p&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-family:&apos;SimSun&apos;; font-size:9pt;&quot;&gt;链接：&lt;/span&gt;&lt;a href=&quot;https://quorvane.invalid/&quot;&gt;&lt;span style=&quot; font-family:&apos;SimSun&apos;; font-size:9pt; text-decoration: underline; color:#0000ff;&quot;&gt;https://quorvane.invalid/&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;Arial&apos;; font-size:10pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot;-qt-paragraph-type:empty; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;br /&gt;&lt;/p&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-family:&apos;SimSun&apos;; font-size:9pt;&quot;&gt;Version: 0.1.0&lt;/span&gt;&lt;/p&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-family:&apos;SimSun&apos;; font-size:9pt;&quot;&gt;Release date: 2019-12-23&lt;/span&gt;&lt;/p&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-family:&apos;SimSun&apos;; font-size:9pt;&quot;&gt;Author: Quorvane&lt;/span&gt;&lt;/p&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-family:&apos;SimSun&apos;; font-size:9pt;&quot;&gt;Link: &lt;/span&gt;&lt;a href=&quot;https://quorvane.invalid/&quot;&gt;&lt;span style=&quot; font-family:&apos;SimSun&apos;; font-size:9pt; text-decoration: underline; color:#0000ff;&quot;&gt;https://quorvane.invalid/&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
</context>
<context>
    <name>DialogAddImp</name>
    <message>
        <source>添加导入函数</source>
        <translation>Add Import Function</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Dll</source>
        <translation>Dll</translation>
    </message>
    <message>
        <source>API</source>
        <translation>API</translation>
    </message>
    <message>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>检查导入函数是否存在</source>
        <translation>Check names</translation>
    </message>
    <message>
        <source>导入函数不存在：%1</source>
        <translation>Import function does not exist: %1</translation>
    </message>
    <message>
        <source>无法读取文件：%1</source>
        <translation>Cannot read file: %1</translation>
    </message>
    <message>
        <source>名称/#序号</source>
        <translation>name/#ord</translation>
    </message>
    <message>
        <source>按名称导入：填写函数名（以 # 开头的名称写作 ##名称）
按序号导入：# 后接16进制序号，如 #1f，范围 1 到 ffff</source>
        <translation>By name: type the function name (a name beginning with # is written ##name)
By ordinal: # and the hexadecimal ordinal, e.g. #1f, from 1 to ffff</translation>
    </message>
    <message>
        <source>序号不是16进制数：%1</source>
        <translation>The ordinal is not a hexadecimal number: %1</translation>
    </message>
    <message>
        <source>序号超出范围（1 到 ffff）：%1</source>
        <translation>Ordinal out of range (1 to ffff): %1</translation>
    </message>
</context>
<context>
    <name>DialogCount</name>
    <message>
        <source>Count Address</source>
        <translation>Count Address</translation>
    </message>
    <message>
        <source>计算地址</source>
        <translation>Address Calculator</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>虚拟地址(VA)</source>
        <translation>VA</translation>
    </message>
    <message>
        <source>相对虚拟地址(RVA)</source>
        <translation>RVA</translation>
    </message>
    <message>
        <source>文件偏移地址(RAW)</source>
        <translation>Offset (RAW)</translation>
    </message>
    <message>
        <source>信息</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>所在区段：</source>
        <translation>Section:</translation>
    </message>
    <message>
        <source>数据：</source>
        <translation>Data:</translation>
    </message>
    <message>
        <source>参考</source>
        <translation>Reference</translation>
    </message>
    <message>
        <source>基地址：</source>
        <translation>Base:</translation>
    </message>
    <message>
        <source>内存对齐：</source>
        <translation>Mem. align:</translation>
    </message>
    <message>
        <source>文件对齐：</source>
        <translation>File align:</translation>
    </message>
    <message>
        <source>保存数据</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>计算</source>
        <translation>Compute</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>计算时间</source>
        <translation>Time Calculator</translation>
    </message>
    <message>
        <source>时间戳(16进制)</source>
        <translation>Time stamp (hex)</translation>
    </message>
    <message>
        <source>时间戳(10进制)</source>
        <translation>Time stamp (decimal)</translation>
    </message>
    <message>
        <source>UTC时间</source>
        <translation>UTC time</translation>
    </message>
    <message>
        <source>本地时间</source>
        <translation>Local time</translation>
    </message>
    <message>
        <source>早于1990年：可能不是时间</source>
        <translation>Before 1990: probably not a time</translation>
    </message>
    <message>
        <source>晚于当前时间：可能不是时间(可复现的构建在此存放哈希)</source>
        <translation>Later than now: probably not a time (reproducible builds store a hash here)</translation>
    </message>
    <message>
        <source>数据</source>
        <translation>Data</translation>
    </message>
</context>
<context>
    <name>DialogFeedback</name>
    <message>
        <source>反馈</source>
        <translation>Feedback</translation>
    </message>
    <message>
        <source>报告问题时请附上以下信息，并写明操作步骤与所见结果。</source>
        <translation>When reporting a problem, please attach the information below and describe the steps taken and what you saw.</translation>
    </message>
    <message>
        <source>包含文件路径</source>
        <translation>Include file path</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>原生</source>
        <translation>Native</translation>
    </message>
    <message>
        <source>Windows 图形界面</source>
        <translation>Windows GUI</translation>
    </message>
    <message>
        <source>Windows 控制台</source>
        <translation>Windows console</translation>
    </message>
    <message>
        <source>Windows CE 图形界面</source>
        <translation>Windows CE GUI</translation>
    </message>
    <message>
        <source>EFI 应用程序</source>
        <translation>EFI application</translation>
    </message>
    <message>
        <source>EFI 启动服务驱动</source>
        <translation>EFI boot service driver</translation>
    </message>
    <message>
        <source>EFI 运行时驱动</source>
        <translation>EFI runtime driver</translation>
    </message>
    <message>
        <source>程序版本：Quorvane %1（构建日期 %2）</source>
        <translation>Program version: Quorvane %1 (built %2)</translation>
    </message>
    <message>
        <source>Qt 版本：运行 %1，编译 %2</source>
        <translation>Qt version: runtime %1, compiled with %2</translation>
    </message>
    <message>
        <source>系统：%1</source>
        <translation>System: %1</translation>
    </message>
    <message>
        <source>内核：%1 %2</source>
        <translation>Kernel: %1 %2</translation>
    </message>
    <message>
        <source>CPU 架构：%1（程序构建于 %2）</source>
        <translation>CPU architecture: %1 (program built for %2)</translation>
    </message>
    <message>
        <source>文件：未打开文件</source>
        <translation>File: no file open</translation>
    </message>
    <message>
        <source>文件：</source>
        <translation>File:</translation>
    </message>
    <message>
        <source>  路径：%1</source>
        <translation>  Path: %1</translation>
    </message>
    <message>
        <source>  运行平台：%1</source>
        <translation>  Platform: %1</translation>
    </message>
    <message>
        <source>  格式：%1</source>
        <translation>  Format: %1</translation>
    </message>
    <message>
        <source>  文件大小：%1字节</source>
        <translation>  File size: %1 bytes</translation>
    </message>
    <message>
        <source>  区段数目：%1</source>
        <translation>  Number of sections: %1</translation>
    </message>
    <message>
        <source>  子系统：%1</source>
        <translation>  Subsystem: %1</translation>
    </message>
    <message>
        <source>  文件属性：%1</source>
        <translation>  Characteristics: %1</translation>
    </message>
    <message>
        <source>  已修改：%1</source>
        <translation>  Modified: %1</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
</context>
<context>
    <name>DialogFind</name>
    <message>
        <source>查找</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>十六进制</source>
        <translation>Hex</translation>
    </message>
    <message>
        <source>查找下一个</source>
        <translation>Find Next</translation>
    </message>
    <message>
        <source>查找上一个</source>
        <translation>Find Previous</translation>
    </message>
    <message>
        <source>共%1处匹配，%2没有了</source>
        <translation>%1 matches, none %2</translation>
    </message>
    <message>
        <source>后面</source>
        <translation>after this</translation>
    </message>
    <message>
        <source>前面</source>
        <translation>before this</translation>
    </message>
    <message>
        <source>未找到</source>
        <translation>Not found</translation>
    </message>
    <message>
        <source>共%1处匹配</source>
        <translation>%1 matches</translation>
    </message>
    <message>
        <source>保存到文件…</source>
        <translation>Save to File…</translation>
    </message>
    <message>
        <source>保存到文件</source>
        <translation>Save to File</translation>
    </message>
    <message>
        <source>文本文件 (*.txt);;所有文件 (*)</source>
        <translation>Text files (*.txt);;All files (*)</translation>
    </message>
    <message>
        <source>已保存到 %1</source>
        <translation>Saved to %1</translation>
    </message>
</context>
<context>
    <name>DialogGoto</name>
    <message>
        <source>转到</source>
        <translation>Go To</translation>
    </message>
    <message>
        <source>文件偏移</source>
        <translation>File offset</translation>
    </message>
    <message>
        <source>16进制地址</source>
        <translation>Hex address</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>不是16进制</source>
        <translation>Not hexadecimal</translation>
    </message>
    <message>
        <source>不在文件中</source>
        <translation>Not in the file</translation>
    </message>
</context>
<context>
    <name>DialogRange</name>
    <message>
        <source>选择范围</source>
        <translation>Select Range</translation>
    </message>
    <message>
        <source>结束偏移</source>
        <translation>End offset</translation>
    </message>
    <message>
        <source>长度</source>
        <translation>Length</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>起始偏移</source>
        <translation>Start offset</translation>
    </message>
    <message>
        <source>文件大小: %1</source>
        <translation>File size: %1</translation>
    </message>
    <message>
        <source>起始偏移不是16进制</source>
        <translation>The start offset is not hexadecimal</translation>
    </message>
    <message>
        <source>长度不是16进制</source>
        <translation>The length is not hexadecimal</translation>
    </message>
    <message>
        <source>结束偏移不是16进制</source>
        <translation>The end offset is not hexadecimal</translation>
    </message>
    <message>
        <source>起始偏移超出文件末尾(文件大小 %1)</source>
        <translation>The start offset is past the end of the file (file size %1)</translation>
    </message>
    <message>
        <source>长度不能为0</source>
        <translation>The length cannot be 0</translation>
    </message>
    <message>
        <source>范围超出文件末尾: %1 + %2 大于文件大小 %3</source>
        <translation>The range runs past the end of the file: %1 + %2 is more than the file size %3</translation>
    </message>
    <message>
        <source>结束偏移小于起始偏移</source>
        <translation>The end offset is below the start offset</translation>
    </message>
    <message>
        <source>结束偏移超出文件末尾(最后一个字节在 %1)</source>
        <translation>The end offset is past the end of the file (the last byte is at %1)</translation>
    </message>
</context>
<context>
    <name>DialogSettings</name>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>页面字体</source>
        <translation>Page Font</translation>
    </message>
    <message>
        <source>等宽字体：</source>
        <translation>Monospace font:</translation>
    </message>
    <message>
        <source>字号：</source>
        <translation>Size:</translation>
    </message>
    <message>
        <source> 磅</source>
        <translation> pt</translation>
    </message>
    <message>
        <source>常规</source>
        <translation>General</translation>
    </message>
    <message>
        <source>最近文件数目：</source>
        <translation>Number of recent files:</translation>
    </message>
    <message>
        <source>界面语言：</source>
        <translation>Interface language:</translation>
    </message>
    <message>
        <source>界面语言在重新启动后生效。</source>
        <translation>Applies after a restart.</translation>
    </message>
    <message>
        <source>保存时更新校验和</source>
        <translation>Update checksum when saving</translation>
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
    <name>DialogStrings</name>
    <message>
        <source>偏移</source>
        <translation>Offset</translation>
    </message>
    <message>
        <source>区段</source>
        <translation>Section</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>字符串</source>
        <translation>String</translation>
    </message>
    <message>
        <source>字符串列表</source>
        <translation>Strings</translation>
    </message>
    <message>
        <source>最短: </source>
        <translation>Min length: </translation>
    </message>
    <message>
        <source>过滤</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>共%1个</source>
        <translation>%1 total</translation>
    </message>
    <message>
        <source>保存到文件…</source>
        <translation>Save to File…</translation>
    </message>
    <message>
        <source>保存到文件</source>
        <translation>Save to File</translation>
    </message>
    <message>
        <source>文本文件 (*.txt);;所有文件 (*)</source>
        <translation>Text files (*.txt);;All files (*)</translation>
    </message>
</context>
<context>
    <name>DisassemblyView</name>
    <message>
        <source>……(节的文件数据到此为止，其后不在文件中)</source>
        <translation>… (section&apos;s file data ends here; what follows is not in the file)</translation>
    </message>
    <message>
        <source>不在文件中</source>
        <translation>Not in the file</translation>
    </message>
    <message>
        <source>不支持的机器类型</source>
        <translation>Unsupported machine type</translation>
    </message>
    <message>
        <source>……(仅显示前%1条)</source>
        <translation>… (only the first %1 instructions shown)</translation>
    </message>
    <message>
        <source>双击跳转</source>
        <translation>Double-click to jump</translation>
    </message>
    <message>
        <source>偏移</source>
        <translation>Offset</translation>
    </message>
    <message>
        <source>字节</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>指令</source>
        <translation>Instruction</translation>
    </message>
    <message>
        <source>目标</source>
        <translation>Target</translation>
    </message>
    <message>
        <source>反汇编</source>
        <translation>Disassembly</translation>
    </message>
    <message>
        <source>后退</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>不是16进制</source>
        <translation>Not hexadecimal</translation>
    </message>
    <message>
        <source>入口点</source>
        <translation>Entry point</translation>
    </message>
    <message>
        <source>不在映像中</source>
        <translation>Not in the image</translation>
    </message>
    <message>
        <source>IAT: %1   RVA: %2   偏移: %3</source>
        <translation>IAT: %1   RVA: %2   Offset: %3</translation>
    </message>
</context>
<context>
    <name>Document</name>
    <message>
        <source>修改 %1</source>
        <translation>Modify %1</translation>
    </message>
</context>
<context>
    <name>EditRecord</name>
    <message>
        <source>新增节 %1</source>
        <translation>Add section %1</translation>
    </message>
    <message>
        <source>合并节</source>
        <translation>Merge sections</translation>
    </message>
    <message>
        <source>移动重定位表</source>
        <translation>Move relocation table</translation>
    </message>
    <message>
        <source>移动导出表</source>
        <translation>Move export table</translation>
    </message>
    <message>
        <source>移动导入表</source>
        <translation>Move import table</translation>
    </message>
    <message>
        <source>修复重定位表 %1</source>
        <translation>Fix relocations %1</translation>
    </message>
    <message>
        <source>新增导入表 %1</source>
        <translation>Add import table %1</translation>
    </message>
</context>
<context>
    <name>EditResult</name>
    <message>
        <source>没有要导入的函数</source>
        <translation>No functions to import</translation>
    </message>
    <message>
        <source>DLL名称无效</source>
        <translation>Invalid DLL name</translation>
    </message>
    <message>
        <source>没有导入表</source>
        <translation>No import table</translation>
    </message>
    <message>
        <source>导入表没有正常结束</source>
        <translation>Import table is not properly terminated</translation>
    </message>
    <message>
        <source>序号无效</source>
        <translation>Invalid ordinal</translation>
    </message>
    <message>
        <source>函数名无效</source>
        <translation>Invalid function name</translation>
    </message>
    <message>
        <source>没有节</source>
        <translation>No sections</translation>
    </message>
    <message>
        <source>节数已达上限</source>
        <translation>Section count limit reached</translation>
    </message>
    <message>
        <source>节表后没有空闲位置</source>
        <translation>No free space after the section table</translation>
    </message>
    <message>
        <source>新节表项超出SizeOfHeaders</source>
        <translation>New section header exceeds SizeOfHeaders</translation>
    </message>
    <message>
        <source>新节表项会覆盖节数据</source>
        <translation>New section header would overwrite section data</translation>
    </message>
    <message>
        <source>没有打开的文件</source>
        <translation>No file open</translation>
    </message>
    <message>
        <source>PE头已损坏</source>
        <translation>PE header is corrupted</translation>
    </message>
    <message>
        <source>编辑后文件无法解析</source>
        <translation>File cannot be parsed after the edit</translation>
    </message>
    <message>
        <source>节序号无效</source>
        <translation>Invalid section index</translation>
    </message>
    <message>
        <source>节空间不足</source>
        <translation>Not enough space in the section</translation>
    </message>
    <message>
        <source>节数据超出文件末尾</source>
        <translation>Section data extends past end of file</translation>
    </message>
    <message>
        <source>文件对齐或内存对齐无效</source>
        <translation>Invalid file alignment or section alignment</translation>
    </message>
    <message>
        <source>文件过大</source>
        <translation>File too large</translation>
    </message>
    <message>
        <source>内存分配失败</source>
        <translation>Memory allocation failed</translation>
    </message>
    <message>
        <source>节表不完整</source>
        <translation>Incomplete section table</translation>
    </message>
    <message>
        <source>表不在任何节中</source>
        <translation>Table is not in any section</translation>
    </message>
    <message>
        <source>SizeOfImage远大于文件</source>
        <translation>SizeOfImage is far larger than the file</translation>
    </message>
    <message>
        <source>SizeOfImage小于头部</source>
        <translation>SizeOfImage is smaller than the headers</translation>
    </message>
    <message>
        <source>导出表过大</source>
        <translation>Export table too large</translation>
    </message>
    <message>
        <source>导出表的数组超出文件末尾</source>
        <translation>Export table arrays extend past end of file</translation>
    </message>
    <message>
        <source>导出表含转发项，无法移动</source>
        <translation>Export table contains forwarders, cannot be moved</translation>
    </message>
    <message>
        <source>导出函数名不是依次存放的，无法移动</source>
        <translation>Export names are not stored consecutively, cannot be moved</translation>
    </message>
    <message>
        <source>没有导出表</source>
        <translation>No export table</translation>
    </message>
    <message>
        <source>没有重定位表</source>
        <translation>No relocation table</translation>
    </message>
    <message>
        <source>重定位表不完整</source>
        <translation>Incomplete relocation table</translation>
    </message>
    <message>
        <source>重定位表超出文件末尾</source>
        <translation>Relocation table extends past end of file</translation>
    </message>
    <message>
        <source>编辑会改写PE头中不该改的字节</source>
        <translation>The edit would change PE header bytes that must not change</translation>
    </message>
    <message>
        <source>编辑会写到目标之外</source>
        <translation>The edit would write outside its target</translation>
    </message>
    <message>
        <source>Machine与可选头的Magic不一致</source>
        <translation>Machine does not match the optional header Magic</translation>
    </message>
    <message>
        <source>节表不在SizeOfOptionalHeader所指的位置</source>
        <translation>Section table is not where SizeOfOptionalHeader points</translation>
    </message>
    <message>
        <source>新基址必须非0、是64KB的整数倍且映像不超出地址空间</source>
        <translation>New image base must be non-zero, a multiple of 64 KB, and keep the image within the address space</translation>
    </message>
    <message>
        <source>重定位块格式错误</source>
        <translation>Malformed relocation block</translation>
    </message>
    <message>
        <source>重定位块过多</source>
        <translation>Too many relocation blocks</translation>
    </message>
    <message>
        <source>重定位目标不在文件数据中</source>
        <translation>Relocation target is not in the file data</translation>
    </message>
    <message>
        <source>含无法修正的重定位类型</source>
        <translation>Contains relocation types that cannot be fixed up</translation>
    </message>
    <message>
        <source>目标位置在PE头中</source>
        <translation>Target location is in the PE header</translation>
    </message>
    <message>
        <source>目标节没有文件数据</source>
        <translation>The target section has no raw data in the file</translation>
    </message>
    <message>
        <source>有节超出SizeOfImage</source>
        <translation>A section extends beyond SizeOfImage</translation>
    </message>
    <message>
        <source>所有节的大小都为0</source>
        <translation>Every section has size 0</translation>
    </message>
    <message>
        <source>可选头的Magic不是0x10B或0x20B</source>
        <translation>The optional header&apos;s Magic is neither 0x10B nor 0x20B</translation>
    </message>
    <message>
        <source>映像超出用户地址空间: 未设置LARGE_ADDRESS_AWARE的32位映像，基址+SizeOfImage不能超过0x7FFF0000</source>
        <translation>The image lies beyond the user address space: for a 32-bit image without LARGE_ADDRESS_AWARE, base + SizeOfImage cannot exceed 0x7FFF0000</translation>
    </message>
    <message>
        <source>映像超出用户地址空间: 32位映像的基址+SizeOfImage不能超过0xFFFF0000</source>
        <translation>The image lies beyond the user address space: for a 32-bit image, base + SizeOfImage cannot exceed 0xFFFF0000</translation>
    </message>
    <message>
        <source>映像超出用户地址空间: 基址+SizeOfImage不能超过0x7FFFFFFF0000</source>
        <translation>The image lies beyond the user address space: base + SizeOfImage cannot exceed 0x7FFFFFFF0000</translation>
    </message>
    <message>
        <source>映像不能覆盖0x7FFE0000-0x7FFEFFFF(每个进程的系统共享数据页)</source>
        <translation>The image cannot cover 0x7FFE0000-0x7FFEFFFF (the system&apos;s shared data page in every process)</translation>
    </message>
    <message>
        <source>含32位(HIGHLOW)重定位的PE32+映像只能在地址高32位不变的范围内更换基址: 加载器只加上差值的低32位</source>
        <translation>A PE32+ image with 32-bit (HIGHLOW) relocations can only be rebased where the high 32 bits of its addresses stay the same: the loader adds only the low 32 bits of the difference</translation>
    </message>
    <message>
        <source>目标超出加载器映射的节数据</source>
        <translation>The target lies past the section data the loader maps</translation>
    </message>
</context>
<context>
    <name>ExceptionListModel</name>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>展开信息与RVA %1处的函数项共用</source>
        <translation>Unwind info shared with the function entry at RVA %1</translation>
    </message>
    <message>
        <source>展开信息不在文件中</source>
        <translation>Unwind info is not in the file</translation>
    </message>
    <message>
        <source>展开信息偏移: %1  版本: %2  序言: %3字节  帧寄存器: %4</source>
        <translation>Unwind info offset: %1  Version: %2  Prolog: %3 bytes  Frame register: %4</translation>
    </message>
    <message>
        <source>%1 (偏移 %2)</source>
        <translation>%1 (offset %2)</translation>
    </message>
    <message>
        <source>  链接的函数: %1</source>
        <translation>  Chained function: %1</translation>
    </message>
    <message>
        <source>  异常处理程序: %1</source>
        <translation>  Exception handler: %1</translation>
    </message>
    <message>
        <source>无异常表</source>
        <translation>No exception table</translation>
    </message>
    <message>
        <source>  %1项</source>
        <translation>  %1 entries</translation>
    </message>
    <message>
        <source>  多余%1字节</source>
        <translation>  %1 extra bytes</translation>
    </message>
    <message>
        <source>此机器类型的异常表格式未解析</source>
        <translation>Exception table format for this machine type is not parsed</translation>
    </message>
    <message>
        <source>异常表不在任何节中</source>
        <translation>Exception table is not in any section</translation>
    </message>
    <message>
        <source>……(其余%1项不在文件中)</source>
        <translation>… (remaining %1 entries are not in the file)</translation>
    </message>
    <message>
        <source>函数 %1</source>
        <translation>Function %1</translation>
    </message>
    <message>
        <source>结束: %1  展开信息: %2  节: %3  展开码: %4  标志: %5</source>
        <translation>End: %1  Unwind info: %2  Section: %3  Unwind codes: %4  Flags: %5</translation>
    </message>
    <message>
        <source>结束: %1  函数长度: %2  标志: %3  节: %4</source>
        <translation>End: %1  Function length: %2  Flags: %3  Section: %4</translation>
    </message>
    <message>
        <source>展开信息: %1  节: %2</source>
        <translation>Unwind info: %1  Section: %2</translation>
    </message>
    <message>
        <source>打包的展开数据: %1</source>
        <translation>Packed unwind data: %1</translation>
    </message>
    <message>
        <source>展开数据在.xdata中</source>
        <translation>Unwind data in .xdata</translation>
    </message>
</context>
<context>
    <name>ExportFile</name>
    <message>
        <source>这是正在打开的PE文件，写入会覆盖它；请另选一个文件</source>
        <translation>This is the open PE file, which writing would overwrite; choose another file</translation>
    </message>
    <message>
        <source>保存失败</source>
        <translation>Save failed</translation>
    </message>
    <message>
        <source>无法保存到 %1：%2</source>
        <translation>Cannot save to %1: %2</translation>
    </message>
</context>
<context>
    <name>ExportFuncView</name>
    <message>
        <source>共%1个函数   %2行</source>
        <translation>%1 functions   %2 rows</translation>
    </message>
</context>
<context>
    <name>ExportListModel</name>
    <message>
        <source>函数名</source>
        <translation>Function name</translation>
    </message>
    <message>
        <source>函数地址</source>
        <translation>Function address</translation>
    </message>
    <message>
        <source>函数序号</source>
        <translation>Function ordinal</translation>
    </message>
    <message>
        <source>转发到 %1</source>
        <translation>Forwarded to %1</translation>
    </message>
    <message>
        <source>十进制: %1</source>
        <translation>Decimal: %1</translation>
    </message>
</context>
<context>
    <name>ExtraPages</name>
    <message>
        <source>延迟导入表</source>
        <translation>Delay-Load Import Table</translation>
    </message>
    <message>
        <source>延迟导入表信息</source>
        <translation>Delay-load import table info</translation>
    </message>
    <message>
        <source>调试目录</source>
        <translation>Debug Directory</translation>
    </message>
    <message>
        <source>调试目录信息</source>
        <translation>Debug directory info</translation>
    </message>
    <message>
        <source>加载配置</source>
        <translation>Load Configuration</translation>
    </message>
    <message>
        <source>加载配置信息</source>
        <translation>Load configuration info</translation>
    </message>
    <message>
        <source>异常表</source>
        <translation>Exception Table</translation>
    </message>
    <message>
        <source>异常表信息</source>
        <translation>Exception table info</translation>
    </message>
    <message>
        <source>证书表</source>
        <translation>Certificate Table</translation>
    </message>
    <message>
        <source>证书表信息</source>
        <translation>Certificate table info</translation>
    </message>
    <message>
        <source>.NET头</source>
        <translation>.NET Header</translation>
    </message>
    <message>
        <source>.NET头信息</source>
        <translation>.NET header info</translation>
    </message>
    <message>
        <source>Rich头</source>
        <translation>Rich Header</translation>
    </message>
</context>
<context>
    <name>FieldEdit</name>
    <message>
        <source>不是16进制</source>
        <translation>Not hexadecimal</translation>
    </message>
    <message>
        <source>超出范围 概不保存</source>
        <translation>Out of range, not saved</translation>
    </message>
</context>
<context>
    <name>FieldMeaning</name>
    <message>
        <source>(无)</source>
        <translation>(none)</translation>
    </message>
    <message>
        <source>未知机器类型</source>
        <translation>Unknown machine type</translation>
    </message>
    <message>
        <source>未知子系统</source>
        <translation>Unknown subsystem</translation>
    </message>
    <message>
        <source>计算值: %1 (%2)</source>
        <translation>Computed value: %1 (%2)</translation>
    </message>
    <message>
        <source>一致</source>
        <translation>Match</translation>
    </message>
    <message>
        <source>不一致</source>
        <translation>Mismatch</translation>
    </message>
    <message>
        <source>；与可选头的Magic不一致，按Magic读作%1</source>
        <translation>; disagrees with the optional header&apos;s Magic, read as %1 by Magic</translation>
    </message>
    <message>
        <source>；可选头的Magic无效，按Machine读作%1</source>
        <translation>; the optional header&apos;s Magic is invalid, read as %1 by Machine</translation>
    </message>
</context>
<context>
    <name>FrameTool</name>
    <message>
        <source>Frame</source>
        <translation>Frame</translation>
    </message>
    <message>
        <source>工具菜单</source>
        <translation>Tools menu</translation>
    </message>
    <message>
        <source>新增节</source>
        <translation>Add Section</translation>
    </message>
    <message>
        <source>移动导入表</source>
        <translation>Move Import Table</translation>
    </message>
    <message>
        <source>移动导出表</source>
        <translation>Move Export Table</translation>
    </message>
    <message>
        <source>移动重定位表</source>
        <translation>Move Relocation Table</translation>
    </message>
    <message>
        <source>修复重定位表</source>
        <translation>Fix Relocations</translation>
    </message>
    <message>
        <source>绑定IAT表</source>
        <translation>Bind IAT</translation>
    </message>
    <message>
        <source>工具</source>
        <translation>Tools</translation>
    </message>
    <message>
        <source>新增长度</source>
        <translation>Size to add</translation>
    </message>
    <message>
        <source>1000</source>
        <translation>1000</translation>
    </message>
    <message>
        <source>新增名称</source>
        <translation>New name</translation>
    </message>
    <message>
        <source>.newSec</source>
        <translation>.newSec</translation>
    </message>
    <message>
        <source>新增</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>将两个或者多个节表和并为1个节表，则节表空余内存就够增加新节了</source>
        <translation>Merge two or more sections into one, freeing section table space for a new section</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; color:#000080;&quot;&gt;当空闲空间不够添加一个节时，可以合并节之后再添加节&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; color:#000080;&quot;&gt;If there is not enough free space to add a section, merge sections first and then add it&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>合并节</source>
        <translation>Merge Sections</translation>
    </message>
    <message>
        <source>移动</source>
        <translation>Move</translation>
    </message>
    <message>
        <source>节</source>
        <translation>Section</translation>
    </message>
    <message>
        <source>移动到哪个节中的哪个相对于节的偏移</source>
        <translation>Target section and offset within that section</translation>
    </message>
    <message>
        <source>开始移动</source>
        <translation>Start Move</translation>
    </message>
    <message>
        <source>移动到哪个节表的哪个位置：默认最后一个节的第一个偏移,有数据的地方不要移动,会崩溃的，偏移是16进制</source>
        <translation>Where to move it: by default offset 0 of the last section. Do not move onto existing data, or the program will crash. Offset is in hex</translation>
    </message>
    <message>
        <source>节：</source>
        <translation>Section:</translation>
    </message>
    <message>
        <source>偏移：</source>
        <translation>Offset:</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;输入16进制&lt;/p&gt;&lt;p&gt;&lt;br/&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Enter hex&lt;/p&gt;&lt;p&gt;&lt;br/&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>修复后的imageBase</source>
        <translation>ImageBase after fixing</translation>
    </message>
    <message>
        <source>修复</source>
        <translation>Fix</translation>
    </message>
    <message>
        <source>更新校验和</source>
        <translation>Update Checksum</translation>
    </message>
    <message>
        <source>更新</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>文件中的校验和: %1</source>
        <translation>Checksum in file: %1</translation>
    </message>
    <message>
        <source>计算出的校验和: %1 (%2)</source>
        <translation>Computed checksum: %1 (%2)</translation>
    </message>
    <message>
        <source>一致</source>
        <translation>Match</translation>
    </message>
    <message>
        <source>不一致</source>
        <translation>Mismatch</translation>
    </message>
    <message>
        <source>校验和已是正确的值 %1</source>
        <translation>Checksum is already correct: %1</translation>
    </message>
    <message>
        <source>更新校验和成功: %1</source>
        <translation>Checksum updated: %1</translation>
    </message>
    <message>
        <source>更新校验和失败</source>
        <translation>Failed to update checksum</translation>
    </message>
    <message>
        <source>添加节成功</source>
        <translation>Section added</translation>
    </message>
    <message>
        <source>节表空间不足</source>
        <translation>Not enough space in the section table</translation>
    </message>
    <message>
        <source>添加节失败</source>
        <translation>Failed to add section</translation>
    </message>
    <message>
        <source>合并节成功</source>
        <translation>Sections merged</translation>
    </message>
    <message>
        <source>合并节失败!</source>
        <translation>Failed to merge sections!</translation>
    </message>
    <message>
        <source>移动重定位表成功!</source>
        <translation>Relocation table moved!</translation>
    </message>
    <message>
        <source>没有重定位表或者节空间不足!</source>
        <translation>No relocation table, or not enough space in the section!</translation>
    </message>
    <message>
        <source>移动重定位表失败!</source>
        <translation>Failed to move relocation table!</translation>
    </message>
    <message>
        <source>移动导出表成功</source>
        <translation>Export table moved</translation>
    </message>
    <message>
        <source>移动导出表失败！</source>
        <translation>Failed to move export table!</translation>
    </message>
    <message>
        <source>修复重定位表成功</source>
        <translation>Relocations fixed</translation>
    </message>
    <message>
        <source>修复重定位表失败</source>
        <translation>Failed to fix relocations</translation>
    </message>
    <message>
        <source>移动导入表成功</source>
        <translation>Import table moved</translation>
    </message>
    <message>
        <source>移动导入表失败</source>
        <translation>Failed to move import table</translation>
    </message>
    <message>
        <source>原因：%1</source>
        <translation>Reason: %1</translation>
    </message>
</context>
<context>
    <name>HeaderFields</name>
    <message>
        <source>本项的字节数(含这8字节头，不含补齐到8字节的填充)</source>
        <translation>Length of this entry in bytes (including this 8-byte header, excluding padding to an 8-byte boundary)</translation>
    </message>
    <message>
        <source>证书格式的版本: %1</source>
        <translation>Certificate format revision: %1</translation>
    </message>
    <message>
        <source>证书的类型: %1</source>
        <translation>Certificate type: %1</translation>
    </message>
    <message>
        <source>头的字节数</source>
        <translation>Size of the header in bytes</translation>
    </message>
    <message>
        <source>运行时主版本号</source>
        <translation>Runtime major version</translation>
    </message>
    <message>
        <source>运行时次版本号</source>
        <translation>Minor runtime version</translation>
    </message>
    <message>
        <source>元数据的RVA</source>
        <translation>RVA of the metadata</translation>
    </message>
    <message>
        <source>元数据的字节数</source>
        <translation>Size of the metadata in bytes</translation>
    </message>
    <message>
        <source>标志: %1</source>
        <translation>Flags: %1</translation>
    </message>
    <message>
        <source>入口方法的标记(NATIVE_ENTRYPOINT时为RVA)</source>
        <translation>Entry point method token (RVA if NATIVE_ENTRYPOINT)</translation>
    </message>
    <message>
        <source>托管资源的RVA</source>
        <translation>RVA of the managed resources</translation>
    </message>
    <message>
        <source>托管资源的字节数</source>
        <translation>Size of the managed resources in bytes</translation>
    </message>
    <message>
        <source>强名称签名的RVA</source>
        <translation>RVA of the strong name signature</translation>
    </message>
    <message>
        <source>强名称签名的字节数</source>
        <translation>Size of the strong name signature in bytes</translation>
    </message>
    <message>
        <source>保留</source>
        <translation>Reserved</translation>
    </message>
    <message>
        <source>VTable修正表的RVA</source>
        <translation>RVA of the VTable fixups</translation>
    </message>
    <message>
        <source>VTable修正表的字节数</source>
        <translation>Size of the VTable fixups in bytes</translation>
    </message>
    <message>
        <source>预编译本机代码头的RVA</source>
        <translation>RVA of the precompiled native code header</translation>
    </message>
    <message>
        <source>预编译本机代码头的字节数</source>
        <translation>Size of the precompiled native code header in bytes</translation>
    </message>
    <message>
        <source>保留，应为0</source>
        <translation>Reserved, must be 0</translation>
    </message>
    <message>
        <source>调试数据的创建时间: %1</source>
        <translation>Time the debug data was created: %1</translation>
    </message>
    <message>
        <source>调试数据格式的主版本号</source>
        <translation>Major version of the debug data format</translation>
    </message>
    <message>
        <source>调试数据格式的次版本号</source>
        <translation>Minor version of the debug data format</translation>
    </message>
    <message>
        <source>调试信息的类型: %1</source>
        <translation>Type of debug information: %1</translation>
    </message>
    <message>
        <source>调试数据的字节数(不含本目录项)</source>
        <translation>Size of the debug data in bytes (excluding this directory entry)</translation>
    </message>
    <message>
        <source>调试数据加载后的RVA，不加载时为0</source>
        <translation>RVA of the debug data when loaded, 0 if not loaded</translation>
    </message>
    <message>
        <source>调试数据在文件中的偏移</source>
        <translation>File offset of the debug data</translation>
    </message>
    <message>
        <source>1: 各字段为RVA；0: 旧格式，各字段为VA</source>
        <translation>1: fields are RVAs; 0: old format, fields are VAs</translation>
    </message>
    <message>
        <source>DLL名称的RVA</source>
        <translation>RVA of the DLL name</translation>
    </message>
    <message>
        <source>加载后保存DLL模块句柄的位置(RVA)</source>
        <translation>Where the DLL module handle is stored after loading (RVA)</translation>
    </message>
    <message>
        <source>RVA 指向延迟导入的IAT表</source>
        <translation>RVA of the delay-load IAT</translation>
    </message>
    <message>
        <source>RVA 指向延迟导入的名称表(INT)</source>
        <translation>RVA of the delay-load name table (INT)</translation>
    </message>
    <message>
        <source>RVA 指向绑定的IAT表，可为0</source>
        <translation>RVA of the bound IAT, may be 0</translation>
    </message>
    <message>
        <source>RVA 指向卸载时恢复用的IAT副本，可为0</source>
        <translation>RVA of the IAT copy restored on unload, may be 0</translation>
    </message>
    <message>
        <source>时间戳: (%1)</source>
        <translation>Time stamp: (%1)</translation>
    </message>
    <message>
        <source>异常表(.pdata)的RVA</source>
        <translation>RVA of the exception table (.pdata)</translation>
    </message>
    <message>
        <source>异常表的字节数</source>
        <translation>Size of the exception table in bytes</translation>
    </message>
    <message>
        <source>函数起始RVA</source>
        <translation>Function start RVA</translation>
    </message>
    <message>
        <source>函数结束RVA(不含)</source>
        <translation>Function end RVA (exclusive)</translation>
    </message>
    <message>
        <source>展开信息(UNWIND_INFO)的RVA</source>
        <translation>RVA of the unwind information (UNWIND_INFO)</translation>
    </message>
    <message>
        <source>低2位非0: 打包的展开数据; 否则.xdata的RVA</source>
        <translation>Low 2 bits non-zero: packed unwind data; otherwise RVA of .xdata</translation>
    </message>
    <message>
        <source>MZ标记 用于判断是否为可执行文件.</source>
        <translation>MZ signature, identifies an executable file.</translation>
    </message>
    <message>
        <source> </source>
        <translation> </translation>
    </message>
    <message>
        <source>  </source>
        <translation>  </translation>
    </message>
    <message>
        <source>PE头相对于文件的偏移 </source>
        <translation>File offset of the PE header </translation>
    </message>
    <message>
        <source>程序运行的CPU型号</source>
        <translation>CPU type the program runs on</translation>
    </message>
    <message>
        <source>文件中存在的节的总数</source>
        <translation>Number of sections in the file</translation>
    </message>
    <message>
        <source>文件的创建时间</source>
        <translation>Time the file was created</translation>
    </message>
    <message>
        <source>可选PE头的大小 </source>
        <translation>Size of the optional header </translation>
    </message>
    <message>
        <source>32位10B, 64位20B</source>
        <translation>10B for 32-bit, 20B for 64-bit</translation>
    </message>
    <message>
        <source>所有代码节的总和 文件对其后的大小</source>
        <translation>Total size of all code sections, after file alignment</translation>
    </message>
    <message>
        <source>包含所有已经初始化数据的节的总大小 文件对齐后的大小</source>
        <translation>Total size of all sections with initialized data, after file alignment</translation>
    </message>
    <message>
        <source>包含未初始化数据的节的总大小 文件对齐后的大小</source>
        <translation>Total size of all sections with uninitialized data, after file alignment</translation>
    </message>
    <message>
        <source>程序入口 (相对于imageBase地址的偏移)</source>
        <translation>Program entry point (offset from imageBase)</translation>
    </message>
    <message>
        <source>代码开始的基址 </source>
        <translation>Base of code </translation>
    </message>
    <message>
        <source>数据开始的基址</source>
        <translation>Base of data</translation>
    </message>
    <message>
        <source>内存镜像基址</source>
        <translation>Image base in memory</translation>
    </message>
    <message>
        <source>内存对齐</source>
        <translation>Alignment in memory</translation>
    </message>
    <message>
        <source>文件对齐</source>
        <translation>Alignment in the file</translation>
    </message>
    <message>
        <source>标识操作系统的版本号 主版本号</source>
        <translation>Operating system version, major</translation>
    </message>
    <message>
        <source>标识操作系统的版本号 次版本号</source>
        <translation>Operating system version, minor</translation>
    </message>
    <message>
        <source>PE文件自身的版本号</source>
        <translation>Version of the PE file itself</translation>
    </message>
    <message>
        <source>运行所需要的子系统版本号</source>
        <translation>Subsystem version required to run</translation>
    </message>
    <message>
        <source>子系统版本的值，必须为0</source>
        <translation>Subsystem version value, must be 0</translation>
    </message>
    <message>
        <source>内存中整个PE文件的映射的尺寸，可以比实际的值大，必须是sectionAlignment的整数倍</source>
        <translation>Size of the whole PE image in memory; may exceed the actual size; must be a multiple of sectionAlignment</translation>
    </message>
    <message>
        <source>所有头加节表按照文件对齐后的大小，否则加载会出错</source>
        <translation>Size of all headers plus the section table, aligned to file alignment; otherwise loading fails</translation>
    </message>
    <message>
        <source>校验和，用来判断一些系统文件是否被修改</source>
        <translation>Checksum, used to detect modified system files</translation>
    </message>
    <message>
        <source>子系统 驱动程序:1 图形页面:2 控制台和dll:3 </source>
        <translation>Subsystem  driver:1  GUI:2  console and DLL:3 </translation>
    </message>
    <message>
        <source>稳健特性，不是针对DLL文件的 </source>
        <translation>Robustness features, not only for DLL files </translation>
    </message>
    <message>
        <source>初始化时保留的栈大小</source>
        <translation>Stack size reserved at initialization</translation>
    </message>
    <message>
        <source>初始化实际提交的大小</source>
        <translation>Size actually committed at initialization</translation>
    </message>
    <message>
        <source>初始化时保留的堆大小</source>
        <translation>Heap size reserved at initialization</translation>
    </message>
    <message>
        <source>初始化时实际提交的大小</source>
        <translation>Size actually committed at initialization</translation>
    </message>
    <message>
        <source>调试相关</source>
        <translation>Debug-related</translation>
    </message>
    <message>
        <source>目录项目数</source>
        <translation>Number of directory entries</translation>
    </message>
    <message>
        <source>目录项目</source>
        <translation>Directory entries</translation>
    </message>
    <message>
        <source>名称，8字节的ASCII码</source>
        <translation>Name, 8 ASCII bytes</translation>
    </message>
    <message>
        <source>V(VS),内存中的大小(对齐前的长度)</source>
        <translation>V(VS), size in memory (before alignment)</translation>
    </message>
    <message>
        <source>V(VO),内存中的偏移(该块的RVA)</source>
        <translation>V(VO), offset in memory (RVA of the section)</translation>
    </message>
    <message>
        <source>V(RS),文件中的大小(对齐后的长度)</source>
        <translation>V(RS), size in the file (after alignment)</translation>
    </message>
    <message>
        <source>V(RO),文件中的偏移 )</source>
        <translation>V(RO), offset in the file</translation>
    </message>
    <message>
        <source>在OBJ文件中使用，重定位的偏移</source>
        <translation>Used in OBJ files: offset of the relocations</translation>
    </message>
    <message>
        <source>行号表的偏移，提供调试</source>
        <translation>Offset of the line-number table, for debugging</translation>
    </message>
    <message>
        <source>在OBJ文件中使用，重定位项目数目 </source>
        <translation>Used in OBJ files: number of relocations </translation>
    </message>
    <message>
        <source>行号表中行号的数目</source>
        <translation>Number of line numbers in the line-number table</translation>
    </message>
    <message>
        <source>标志(块属性)</source>
        <translation>Flags (section characteristics)</translation>
    </message>
    <message>
        <source>TLS模板数据的起始VA</source>
        <translation>Start VA of the TLS template data</translation>
    </message>
    <message>
        <source>TLS模板数据的结束VA</source>
        <translation>End VA of the TLS template data</translation>
    </message>
    <message>
        <source>加载器写入TLS索引的位置(VA)</source>
        <translation>Where the loader writes the TLS index (VA)</translation>
    </message>
    <message>
        <source>TLS回调函数指针数组的VA，以0结尾</source>
        <translation>VA of the TLS callback pointer array, zero-terminated</translation>
    </message>
    <message>
        <source>模板数据之后补零的字节数</source>
        <translation>Number of zero bytes padded after the template data</translation>
    </message>
    <message>
        <source>对齐: %1</source>
        <translation>Alignment: %1</translation>
    </message>
    <message>
        <source>未使用</source>
        <translation>Unused</translation>
    </message>
    <message>
        <source>时间戳</source>
        <translation>Time stamp</translation>
    </message>
    <message>
        <source>指向导出表文件名字符串(%1)</source>
        <translation>Points to the export file name string (%1)</translation>
    </message>
    <message>
        <source>导出函数的起始序号</source>
        <translation>Starting ordinal of the exported functions</translation>
    </message>
    <message>
        <source>所有导出函数的个数</source>
        <translation>Total number of exported functions</translation>
    </message>
    <message>
        <source>以函数名导出的函数的个数</source>
        <translation>Number of functions exported by name</translation>
    </message>
    <message>
        <source>导出函数地址表RVA</source>
        <translation>RVA of the export address table</translation>
    </message>
    <message>
        <source>导出函数名称表RVA</source>
        <translation>RVA of the export name table</translation>
    </message>
    <message>
        <source>导出函数序号表RVA</source>
        <translation>RVA of the export ordinal table</translation>
    </message>
    <message>
        <source>RVA 指向IMAGE_THUNK_DATA结构数组</source>
        <translation>RVA of the IMAGE_THUNK_DATA array</translation>
    </message>
    <message>
        <source>时间戳: %1 (如果为0则代表IAT需要修复 -1 则代表不需要修复)</source>
        <translation>Time stamp: %1 (0: IAT needs fixing up; -1: no fixup needed)</translation>
    </message>
    <message>
        <source>RVA 加载后指向IAT表</source>
        <translation>RVA of the IAT (after loading)</translation>
    </message>
    <message>
        <source>依赖的DLL数目</source>
        <translation>Number of dependent DLLs</translation>
    </message>
    <message>
        <source>主版本号</source>
        <translation>Major version</translation>
    </message>
    <message>
        <source>次版本号</source>
        <translation>Minor version</translation>
    </message>
    <message>
        <source>以名称标识的项数(排在前面)</source>
        <translation>Number of named entries (listed first)</translation>
    </message>
    <message>
        <source>以ID标识的项数</source>
        <translation>Number of ID entries</translation>
    </message>
    <message>
        <source>%1</source>
        <translation>%1</translation>
    </message>
    <message>
        <source>资源数据的RVA %1</source>
        <translation>RVA of the resource data %1</translation>
    </message>
    <message>
        <source>资源数据的字节数</source>
        <translation>Size of the resource data in bytes</translation>
    </message>
    <message>
        <source>代码页</source>
        <translation>Code page</translation>
    </message>
    <message>
        <source>结构的大小，决定包含哪些字段%1</source>
        <translation>Size of the structure, determines which fields are present%1</translation>
    </message>
    <message>
        <source>时间戳: %1</source>
        <translation>Time stamp: %1</translation>
    </message>
    <message>
        <source>加载时清除的全局标志</source>
        <translation>Global flags cleared on load</translation>
    </message>
    <message>
        <source>加载时设置的全局标志</source>
        <translation>Global flags set on load</translation>
    </message>
    <message>
        <source>临界区的默认超时(毫秒)</source>
        <translation>Default critical section timeout (ms)</translation>
    </message>
    <message>
        <source>堆释放块超过此大小时解除提交(字节)</source>
        <translation>Decommit freed heap blocks larger than this (bytes)</translation>
    </message>
    <message>
        <source>堆空闲内存总量超过此大小时解除提交(字节)</source>
        <translation>Decommit when total free heap memory exceeds this (bytes)</translation>
    </message>
    <message>
        <source>LOCK前缀指令地址表的VA(仅x86)</source>
        <translation>VA of the LOCK prefix address table (x86 only)</translation>
    </message>
    <message>
        <source>堆的最大分配大小</source>
        <translation>Maximum heap allocation size</translation>
    </message>
    <message>
        <source>超过此大小的堆分配直接分配虚拟内存</source>
        <translation>Heap allocations larger than this use virtual memory directly</translation>
    </message>
    <message>
        <source>进程默认堆的标志</source>
        <translation>Flags of the process default heap</translation>
    </message>
    <message>
        <source>进程的CPU亲和性掩码</source>
        <translation>CPU affinity mask of the process</translation>
    </message>
    <message>
        <source>服务包版本号</source>
        <translation>Service pack version</translation>
    </message>
    <message>
        <source>加载依赖DLL时默认的搜索标志</source>
        <translation>Default search flags for loading dependent DLLs</translation>
    </message>
    <message>
        <source>安全Cookie(/GS)的VA</source>
        <translation>VA of the security cookie (/GS)</translation>
    </message>
    <message>
        <source>安全SEH处理函数表的VA(仅x86)</source>
        <translation>VA of the safe SEH handler table (x86 only)</translation>
    </message>
    <message>
        <source>安全SEH处理函数的个数</source>
        <translation>Number of safe SEH handlers</translation>
    </message>
    <message>
        <source>CFG检查函数指针的VA</source>
        <translation>VA of the CFG check function pointer</translation>
    </message>
    <message>
        <source>CFG分发函数指针的VA</source>
        <translation>VA of the CFG dispatch function pointer</translation>
    </message>
    <message>
        <source>CFG函数表的VA</source>
        <translation>VA of the CFG function table</translation>
    </message>
    <message>
        <source>CFG函数表的项数</source>
        <translation>Number of entries in the CFG function table</translation>
    </message>
    <message>
        <source>控制流保护标志: %1</source>
        <translation>Control Flow Guard flags: %1</translation>
    </message>
    <message>
        <source>代码完整性标志</source>
        <translation>Code integrity flags</translation>
    </message>
    <message>
        <source>代码完整性目录，0xFFFF表示无</source>
        <translation>Code integrity catalog, 0xFFFF means none</translation>
    </message>
    <message>
        <source>代码完整性目录中的偏移</source>
        <translation>Offset within the code integrity catalog</translation>
    </message>
    <message>
        <source>取了地址的IAT项表的VA</source>
        <translation>VA of the address-taken IAT entry table</translation>
    </message>
    <message>
        <source>取了地址的IAT项数</source>
        <translation>Number of address-taken IAT entries</translation>
    </message>
    <message>
        <source>longjmp目标表的VA</source>
        <translation>VA of the longjmp target table</translation>
    </message>
    <message>
        <source>longjmp目标数</source>
        <translation>Number of longjmp targets</translation>
    </message>
    <message>
        <source>动态值重定位表的VA</source>
        <translation>VA of the dynamic value relocation table</translation>
    </message>
    <message>
        <source>混合代码(CHPE)元数据的VA</source>
        <translation>VA of the hybrid code (CHPE) metadata</translation>
    </message>
    <message>
        <source>返回流保护失败处理函数的VA</source>
        <translation>VA of the return flow guard failure routine</translation>
    </message>
    <message>
        <source>返回流保护失败处理函数指针的VA</source>
        <translation>VA of the return flow guard failure routine pointer</translation>
    </message>
    <message>
        <source>动态值重定位表在其节中的偏移</source>
        <translation>Offset of the dynamic value relocation table within its section</translation>
    </message>
    <message>
        <source>动态值重定位表所在节的序号(从1开始)</source>
        <translation>Section number of the dynamic value relocation table (1-based)</translation>
    </message>
    <message>
        <source>返回流保护栈指针校验函数指针的VA</source>
        <translation>VA of the return flow guard stack pointer check function pointer</translation>
    </message>
    <message>
        <source>热补丁信息的偏移</source>
        <translation>Offset of the hot patch information</translation>
    </message>
    <message>
        <source>安全区(Enclave)配置的VA</source>
        <translation>VA of the enclave configuration</translation>
    </message>
    <message>
        <source>易失性元数据的VA</source>
        <translation>VA of the volatile metadata</translation>
    </message>
    <message>
        <source>异常处理续点表的VA</source>
        <translation>VA of the EH continuation table</translation>
    </message>
    <message>
        <source>异常处理续点数</source>
        <translation>Number of EH continuation targets</translation>
    </message>
    <message>
        <source>XFG检查函数指针的VA</source>
        <translation>VA of the XFG check function pointer</translation>
    </message>
    <message>
        <source>XFG分发函数指针的VA</source>
        <translation>VA of the XFG dispatch function pointer</translation>
    </message>
    <message>
        <source>XFG表分发函数指针的VA</source>
        <translation>VA of the XFG table dispatch function pointer</translation>
    </message>
    <message>
        <source>CastGuard由系统决定失败模式的VA</source>
        <translation>VA of the CastGuard OS-determined failure mode</translation>
    </message>
    <message>
        <source>受保护memcpy函数指针的VA</source>
        <translation>VA of the guard memcpy function pointer</translation>
    </message>
</context>
<context>
    <name>HeaderRows</name>
    <message>
        <source>(32位)</source>
        <translation>(32-bit)</translation>
    </message>
    <message>
        <source>(64位)</source>
        <translation>(64-bit)</translation>
    </message>
    <message>
        <source>文件路径</source>
        <translation>File path</translation>
    </message>
    <message>
        <source>文件大小</source>
        <translation>File size</translation>
    </message>
    <message>
        <source>%1字节</source>
        <translation>%1 bytes</translation>
    </message>
    <message>
        <source>是否PE文件</source>
        <translation>PE file?</translation>
    </message>
    <message>
        <source>0x%1(是)</source>
        <translation>0x%1 (yes)</translation>
    </message>
    <message>
        <source>PE标识</source>
        <translation>PE signature</translation>
    </message>
    <message>
        <source>运行平台</source>
        <translation>Platform</translation>
    </message>
    <message>
        <source>可选PE头大小</source>
        <translation>Optional header size</translation>
    </message>
    <message>
        <source>PE头文件的偏移</source>
        <translation>PE header offset</translation>
    </message>
    <message>
        <source>区段数目</source>
        <translation>Number of sections</translation>
    </message>
    <message>
        <source>创建时间</source>
        <translation>Creation time</translation>
    </message>
    <message>
        <source>入口点EP(RVA)</source>
        <translation>Entry point (RVA)</translation>
    </message>
    <message>
        <source>基地址</source>
        <translation>Image base</translation>
    </message>
    <message>
        <source>内存对齐</source>
        <translation>Section alignment</translation>
    </message>
    <message>
        <source>文件对齐</source>
        <translation>File alignment</translation>
    </message>
    <message>
        <source>超出NumberOfRvaAndSizes，加载器不读</source>
        <translation>Beyond NumberOfRvaAndSizes; the loader ignores it</translation>
    </message>
    <message>
        <source>大小: 0x%1 (%2字节)   节: %3</source>
        <translation>Size: 0x%1 (%2 bytes)   Section: %3</translation>
    </message>
</context>
<context>
    <name>HexDock</name>
    <message>
        <source>十六进制</source>
        <translation>Hex</translation>
    </message>
    <message>
        <source>不在文件中</source>
        <translation>Not in file</translation>
    </message>
    <message>
        <source>头部</source>
        <translation>Headers</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>偏移: %1   RVA: %2   VA: %3   区段: %4</source>
        <translation>Offset: %1   RVA: %2   VA: %3   Section: %4</translation>
    </message>
    <message>
        <source>   字段: %1</source>
        <translation>   Field: %1</translation>
    </message>
    <message>
        <source>保存选中内容</source>
        <translation>Save Selection</translation>
    </message>
    <message>
        <source>所有文件 (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>已保存%1字节到 %2</source>
        <translation>Saved %1 bytes to %2</translation>
    </message>
</context>
<context>
    <name>HexView</name>
    <message>
        <source>头部</source>
        <translation>Headers</translation>
    </message>
    <message>
        <source>数据已失效，请刷新后再试</source>
        <translation>Data is out of date, please refresh and try again</translation>
    </message>
    <message>
        <source>字节 %1</source>
        <translation>Byte %1</translation>
    </message>
    <message>
        <source>超出文件范围</source>
        <translation>Outside the file</translation>
    </message>
    <message>
        <source>复制为十六进制</source>
        <translation>Copy as Hex</translation>
    </message>
    <message>
        <source>复制为C数组</source>
        <translation>Copy as C Array</translation>
    </message>
    <message>
        <source>复制为Base64</source>
        <translation>Copy as Base64</translation>
    </message>
    <message>
        <source>保存选中内容…</source>
        <translation>Save Selection…</translation>
    </message>
    <message>
        <source>选择范围…</source>
        <translation>Select Range…</translation>
    </message>
    <message>
        <source>选中了%1字节，超过可复制的%2字节；请用“保存选中内容…”</source>
        <translation>%1 bytes selected, more than the %2 that can be copied; use “Save Selection…”</translation>
    </message>
    <message>
        <source>没有选中内容</source>
        <translation>Nothing selected</translation>
    </message>
</context>
<context>
    <name>IATView</name>
    <message>
        <source>[DLL]数目: %1  [IAT表]数目: %2</source>
        <translation>[DLL] count: %1  [IAT] count: %2</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
</context>
<context>
    <name>IatEntryModel</name>
    <message>
        <source>加载前FirstThunk Value</source>
        <translation>FirstThunk value before loading</translation>
    </message>
    <message>
        <source>加载后FirstThunk Value</source>
        <translation>FirstThunk value after loading</translation>
    </message>
</context>
<context>
    <name>ImportView</name>
    <message>
        <source>%1字节   偏移: %2   %3行</source>
        <translation>%1 bytes   Offset: %2   %3 rows</translation>
    </message>
    <message>
        <source>[导入表]数目:%1  [Thunks]数目:%2</source>
        <translation>[Import table] count: %1  [Thunks] count: %2</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>新增导入表</source>
        <translation>Add Import</translation>
    </message>
</context>
<context>
    <name>LoadConfigRows</name>
    <message>
        <source>大于已知的结构(%1)，只显示已知字段</source>
        <translation>Larger than the known structure (%1), only known fields shown</translation>
    </message>
    <message>
        <source>数据目录中为%1</source>
        <translation>%1 in the data directory</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>   函数表项附加字节: %1</source>
        <translation>   Extra bytes per function table entry: %1</translation>
    </message>
    <message>
        <source>偏移: %1   节: %2</source>
        <translation>Offset: %1   Section: %2</translation>
    </message>
    <message>
        <source>无加载配置</source>
        <translation>No load configuration</translation>
    </message>
    <message>
        <source>加载配置不在任何节中</source>
        <translation>Load configuration is not in any section</translation>
    </message>
    <message>
        <source>不在任何节中</source>
        <translation>Not in any section</translation>
    </message>
    <message>
        <source>偏移: %1</source>
        <translation>Offset: %1</translation>
    </message>
    <message>
        <source>%1项   %2</source>
        <translation>%1 entries   %2</translation>
    </message>
    <message>
        <source>标志: %1   </source>
        <translation>Flags: %1   </translation>
    </message>
    <message>
        <source>%1项不在文件中</source>
        <translation>%1 entries not in file</translation>
    </message>
    <message>
        <source>SEH处理函数表</source>
        <translation>SEH handler table</translation>
    </message>
    <message>
        <source>CFG函数表</source>
        <translation>CFG function table</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Quorvane - Vellomar-Trisken</source>
        <translation>Quorvane - Vellomar-Trisken</translation>
    </message>
    <message>
        <source>PE结构</source>
        <translation>PE Structure</translation>
    </message>
    <message>
        <source>PE</source>
        <translation>PE</translation>
    </message>
    <message>
        <source>打开文件</source>
        <translation>Open File</translation>
    </message>
    <message>
        <source>PE信息</source>
        <translation>PE Info</translation>
    </message>
    <message>
        <source>Dos头</source>
        <translation>DOS Header</translation>
    </message>
    <message>
        <source>标准PE头</source>
        <translation>File Header</translation>
    </message>
    <message>
        <source>可选PE头</source>
        <translation>Optional Header</translation>
    </message>
    <message>
        <source>节表</source>
        <translation>Section Table</translation>
    </message>
    <message>
        <source>文件信息</source>
        <translation>File Info</translation>
    </message>
    <message>
        <source>数据目录项</source>
        <translation>Data Directories</translation>
    </message>
    <message>
        <source>导出表</source>
        <translation>Export Table</translation>
    </message>
    <message>
        <source>导入表</source>
        <translation>Import Table</translation>
    </message>
    <message>
        <source>重定位表</source>
        <translation>Relocation Table</translation>
    </message>
    <message>
        <source>TLS表</source>
        <translation>TLS Table</translation>
    </message>
    <message>
        <source>IAT表</source>
        <translation>IAT</translation>
    </message>
    <message>
        <source>资源表</source>
        <translation>Resource Table</translation>
    </message>
    <message>
        <source>绑定导入表</source>
        <translation>Bound Import Table</translation>
    </message>
    <message>
        <source>工具</source>
        <translation>Tools</translation>
    </message>
    <message>
        <source>反汇编</source>
        <translation>Disassembly</translation>
    </message>
    <message>
        <source>显示&amp;&amp;隐藏十六进制(&amp;X)</source>
        <translation>Show/Hide He&amp;x</translation>
    </message>
    <message>
        <source>显示或者隐藏十六进制视图</source>
        <translation>Show or hide the hex view</translation>
    </message>
    <message>
        <source>显示&amp;&amp;隐藏反汇编(&amp;D)</source>
        <translation>Show/Hide &amp;Disassembly</translation>
    </message>
    <message>
        <source>显示或者隐藏反汇编视图</source>
        <translation>Show or hide the disassembly view</translation>
    </message>
    <message>
        <source>文件不存在，已从最近文件中移除</source>
        <translation>File does not exist, removed from recent files</translation>
    </message>
    <message>
        <source>PE文件信息</source>
        <translation>PE File Info</translation>
    </message>
    <message>
        <source>DOS头部</source>
        <translation>DOS Header</translation>
    </message>
    <message>
        <source>标准头部</source>
        <translation>File Header</translation>
    </message>
    <message>
        <source>导出表信息</source>
        <translation>Export Table Info</translation>
    </message>
    <message>
        <source>导入表信息</source>
        <translation>Import Table Info</translation>
    </message>
    <message>
        <source>TLS表信息</source>
        <translation>TLS Table Info</translation>
    </message>
    <message>
        <source>IAT表信息</source>
        <translation>IAT Info</translation>
    </message>
    <message>
        <source>绑定导入表信息</source>
        <translation>Bound Import Table Info</translation>
    </message>
    <message>
        <source>不是文件!</source>
        <translation>Not a file!</translation>
    </message>
    <message>
        <source>不是PE文件!</source>
        <translation>Not a PE file!</translation>
    </message>
    <message>
        <source>无法读取文件：%1</source>
        <translation>Cannot read file: %1</translation>
    </message>
    <message>
        <source>保存文件失败!</source>
        <translation>Failed to save file!</translation>
    </message>
    <message>
        <source>保存文件成功!</source>
        <translation>File saved successfully!</translation>
    </message>
    <message>
        <source>覆盖</source>
        <translation>Overwrite</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>文件已被其他程序修改，是否覆盖？</source>
        <translation>The file was modified by another program. Overwrite it?</translation>
    </message>
    <message>
        <source>保存文件失败! %1</source>
        <translation>Failed to save file! %1</translation>
    </message>
    <message>
        <source>选择另存为目录</source>
        <translation>Choose Where to Save As</translation>
    </message>
    <message>
        <source>Curve TagName Files (*.exe);;*.*</source>
        <translation>Curve TagName Files (*.exe);;*.*</translation>
    </message>
    <message>
        <source>文件已修改，是否保存？</source>
        <translation>The file has been modified. Save it?</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>不保存</source>
        <translation>Don&apos;t Save</translation>
    </message>
    <message>
        <source>撤销历史超出内存上限，已丢弃最早的步骤</source>
        <translation>Undo history exceeded the memory limit; the oldest steps were discarded</translation>
    </message>
    <message>
        <source>撤销 %1</source>
        <translation>Undo %1</translation>
    </message>
    <message>
        <source>撤销(&amp;Z)</source>
        <translation>&amp;Undo</translation>
    </message>
    <message>
        <source>恢复撤销 %1</source>
        <translation>Redo %1</translation>
    </message>
    <message>
        <source>恢复撤销(&amp;R)</source>
        <translation>&amp;Redo</translation>
    </message>
    <message>
        <source>找不到用户手册，已查找：
%1</source>
        <translation>User manual not found. Searched:
%1</translation>
    </message>
    <message>
        <source>无法用浏览器打开用户手册：%1</source>
        <translation>Cannot open the user manual in a browser: %1</translation>
    </message>
    <message>
        <source>已安装版本：%1
构建日期：%2

更新随系统的软件包发布，请用系统的软件包管理器更新。</source>
        <translation>Installed version: %1
Build date: %2

Updates ship with the system&apos;s packages; use the system package manager to update.</translation>
    </message>
    <message>
        <source>更新</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>文件不存在：%1</source>
        <translation>File does not exist: %1</translation>
    </message>
    <message>
        <source>文件不存在</source>
        <translation>File does not exist</translation>
    </message>
</context>
<context>
    <name>MyMenuBar</name>
    <message>
        <source>新建(&amp;N)</source>
        <translation>&amp;New</translation>
    </message>
    <message>
        <source>新建</source>
        <translation>New</translation>
    </message>
    <message>
        <source>打开一个空文件</source>
        <translation>Open an empty file</translation>
    </message>
    <message>
        <source>打开(&amp;O)</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>打开一个现有的exe文件</source>
        <translation>Open an existing exe file</translation>
    </message>
    <message>
        <source>保存(&amp;S)</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>保存修改到当前打开的exe文件</source>
        <translation>Save changes to the currently open exe file</translation>
    </message>
    <message>
        <source>另存为(&amp;A)</source>
        <translation>Save &amp;As</translation>
    </message>
    <message>
        <source>另存为</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>Ctrl+Alt+S</source>
        <translation>Ctrl+Alt+S</translation>
    </message>
    <message>
        <source>退出(&amp;E)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>计算(&amp;C)</source>
        <translation>&amp;Calculate</translation>
    </message>
    <message>
        <source>计算地址偏移</source>
        <translation>Calculate address offsets</translation>
    </message>
    <message>
        <source>字符串列表(&amp;L)</source>
        <translation>String &amp;List</translation>
    </message>
    <message>
        <source>列出文件中的字符串</source>
        <translation>List the strings in the file</translation>
    </message>
    <message>
        <source>刷新(P)</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>刷新页面</source>
        <translation>Refresh the page</translation>
    </message>
    <message>
        <source>F5</source>
        <translation>F5</translation>
    </message>
    <message>
        <source>撤销(&amp;Z)</source>
        <translation>&amp;Undo</translation>
    </message>
    <message>
        <source>撤销</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>恢复撤销(&amp;R)</source>
        <translation>&amp;Redo</translation>
    </message>
    <message>
        <source>恢复上一次撤销</source>
        <translation>Redo the last undone step</translation>
    </message>
    <message>
        <source>恢复撤销</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>剪切(&amp;A)</source>
        <translation>Cu&amp;t</translation>
    </message>
    <message>
        <source>剪切</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>复制(&amp;C)</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>粘贴(&amp;A)</source>
        <translation>&amp;Paste</translation>
    </message>
    <message>
        <source>粘贴</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>转到(&amp;G)</source>
        <translation>&amp;Go To</translation>
    </message>
    <message>
        <source>转到地址</source>
        <translation>Go to Address</translation>
    </message>
    <message>
        <source>按VA、RVA或文件偏移转到十六进制视图</source>
        <translation>Go to a VA, RVA or file offset in the hex view</translation>
    </message>
    <message>
        <source>Ctrl+G</source>
        <translation>Ctrl+G</translation>
    </message>
    <message>
        <source>查找(&amp;F)</source>
        <translation>&amp;Find</translation>
    </message>
    <message>
        <source>查找</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>查找十六进制字节或文本</source>
        <translation>Find hex bytes or text</translation>
    </message>
    <message>
        <source>显示&amp;&amp;隐藏状态栏(&amp;S)</source>
        <translation>&amp;Show/Hide Status Bar</translation>
    </message>
    <message>
        <source>显示状态栏</source>
        <translation>Show status bar</translation>
    </message>
    <message>
        <source>显示&amp;&amp;隐藏前缀(&amp;P)</source>
        <translation>Show/Hide &amp;Prefix</translation>
    </message>
    <message>
        <source>显示或者隐藏前缀</source>
        <translation>Show or hide the prefix</translation>
    </message>
    <message>
        <source>显示&amp;&amp;隐藏完整字节(&amp;F)</source>
        <translation>Show/Hide &amp;Full Bytes</translation>
    </message>
    <message>
        <source>显示或隐藏完整字节</source>
        <translation>Show or hide full bytes</translation>
    </message>
    <message>
        <source>显示菜单栏(&amp;H)</source>
        <translation>S&amp;how Menu Bar</translation>
    </message>
    <message>
        <source>隐藏菜单栏</source>
        <translation>Hide menu bar</translation>
    </message>
    <message>
        <source>显示&amp;&amp;隐藏注释(&amp;N)</source>
        <translation>Show/Hide Comme&amp;nts</translation>
    </message>
    <message>
        <source>显示或者注释</source>
        <translation>Show or hide comments</translation>
    </message>
    <message>
        <source>显示10&amp;&amp;16进制</source>
        <translation>Show Decimal/Hex</translation>
    </message>
    <message>
        <source>显示10进制或者16进制</source>
        <translation>Show decimal or hexadecimal</translation>
    </message>
    <message>
        <source>官方网站(&amp;O)</source>
        <translation>&amp;Official Website</translation>
    </message>
    <message>
        <source>官方网站</source>
        <translation>Official Website</translation>
    </message>
    <message>
        <source>打开官方网站</source>
        <translation>Open the official website</translation>
    </message>
    <message>
        <source>反馈(&amp;F)</source>
        <translation>&amp;Feedback</translation>
    </message>
    <message>
        <source>显示完整字节</source>
        <translation>Show full bytes</translation>
    </message>
    <message>
        <source>设置(&amp;S)</source>
        <translation>&amp;Settings</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>更新(&amp;U)</source>
        <translation>&amp;Update</translation>
    </message>
    <message>
        <source>更新</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>关于(&amp;A)</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>文件(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>工具(&amp;T)</source>
        <translation>&amp;Tools</translation>
    </message>
    <message>
        <source>编辑(&amp;E)</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>视图(&amp;V)</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>帮助(H)</source>
        <translation>Help</translation>
    </message>
</context>
<context>
    <name>PeImage</name>
    <message>
        <source>权限不足</source>
        <translation>Permission denied</translation>
    </message>
    <message>
        <source>文件不存在</source>
        <translation>File does not exist</translation>
    </message>
    <message>
        <source>不是普通文件</source>
        <translation>Not a regular file</translation>
    </message>
    <message>
        <source>原文件的内容保存在 %1</source>
        <translation>The original file content was saved to %1</translation>
    </message>
    <message>
        <source>磁盘空间不足</source>
        <translation>Not enough disk space</translation>
    </message>
    <message>
        <source>文件系统只读</source>
        <translation>Read-only file system</translation>
    </message>
    <message>
        <source>文件过大</source>
        <translation>File too large</translation>
    </message>
    <message>
        <source>内存不足</source>
        <translation>Not enough memory</translation>
    </message>
    <message>
        <source>文件夹不存在</source>
        <translation>Folder does not exist</translation>
    </message>
    <message>
        <source>没有可保存的内容</source>
        <translation>Nothing to save</translation>
    </message>
</context>
<context>
    <name>Qvpe</name>
    <message>
        <source>不是PE文件!</source>
        <translation>Not a PE file!</translation>
    </message>
    <message>
        <source>用法: qvpe 命令 [选项] 文件...

查看命令(与窗口各页相同的字段、值和说明):
  %1
  --json         输出JSON；多个文件时每行一个JSON对象
  --hex, --dec   数值以十六进制(默认)或十进制显示
  文件为 - 时从标准输入读取文件列表(每行一个)

编辑命令(写入 -o 指定的文件；--in-place 时覆盖原文件):
  add-section 文件 --name .newSec --size 0x1000
  merge-sections 文件
  move-imports|move-exports|move-relocs 文件 --section 序号 [--offset 偏移]
  rebase 文件 --base 0x10000000
  add-import 文件 --dll x.dll --function 名称 [--ordinal 0x1f]
  set 文件 --field DOS.e_lfanew --value 80
  checksum 文件 [--fix]
  -o, --output 文件   输出文件
  --in-place          覆盖原文件

  --lang en      使用英文
  -h, --help     显示此帮助并退出
  -v, --version  显示版本并退出

退出码: 0 成功，1 编辑被拒绝，2 用法错误，3 不是PE文件或无法读取，4 写入失败
</source>
        <translation>Usage: qvpe COMMAND [OPTIONS] FILE...

View commands (same fields, values and notes as the window&apos;s pages):
  %1
  --json         output JSON; one JSON object per line for several files
  --hex, --dec   show numbers in hexadecimal (default) or decimal
  If FILE is -, the list of files is read from standard input (one per line)

Edit commands (write the file given by -o; --in-place overwrites the original):
  add-section FILE --name .newSec --size 0x1000
  merge-sections FILE
  move-imports|move-exports|move-relocs FILE --section INDEX [--offset OFFSET]
  rebase FILE --base 0x10000000
  add-import FILE --dll x.dll --function NAME [--ordinal 0x1f]
  set FILE --field DOS.e_lfanew --value 80
  checksum FILE [--fix]
  -o, --output FILE   output file
  --in-place          overwrite the original file

  --lang en      use English
  -h, --help     show this help and exit
  -v, --version  show version and exit

Exit codes: 0 success, 1 edit refused, 2 usage error, 3 not a PE file or unreadable, 4 write failed
</translation>
    </message>
    <message>
        <source>缺少命令</source>
        <translation>Missing command</translation>
    </message>
    <message>
        <source>未知命令: %1</source>
        <translation>Unknown command: %1</translation>
    </message>
    <message>
        <source>缺少文件</source>
        <translation>Missing file</translation>
    </message>
    <message>
        <source>--hex 与 --dec 不能同时使用</source>
        <translation>--hex and --dec cannot be used together</translation>
    </message>
    <message>
        <source>编辑命令只接受一个文件</source>
        <translation>Edit commands accept only one file</translation>
    </message>
    <message>
        <source>不支持的语言: %1</source>
        <translation>Unsupported language: %1</translation>
    </message>
    <message>
        <source>set 需要 --field 和 --value</source>
        <translation>set requires --field and --value</translation>
    </message>
    <message>
        <source>没有这个字段: %1</source>
        <translation>No such field: %1</translation>
    </message>
    <message>
        <source>超出范围 概不保存</source>
        <translation>Out of range, not saved</translation>
    </message>
    <message>
        <source>已修改 %1</source>
        <translation>Modified %1</translation>
    </message>
    <message>
        <source>存储的校验和: %1  计算的校验和: %2  %3</source>
        <translation>Stored checksum: %1  Computed checksum: %2  %3</translation>
    </message>
    <message>
        <source>一致</source>
        <translation>match</translation>
    </message>
    <message>
        <source>不一致</source>
        <translation>mismatch</translation>
    </message>
    <message>
        <source>PE头已损坏</source>
        <translation>PE header is corrupt</translation>
    </message>
    <message>
        <source>已写入校验和 %1</source>
        <translation>Wrote checksum %1</translation>
    </message>
    <message>
        <source>%1 需要 --section 节序号</source>
        <translation>%1 requires --section INDEX</translation>
    </message>
    <message>
        <source>--offset 不是有效的16进制数</source>
        <translation>--offset is not a valid hexadecimal number</translation>
    </message>
    <message>
        <source>已移动导入表</source>
        <translation>Moved the import table</translation>
    </message>
    <message>
        <source>已移动导出表</source>
        <translation>Moved the export table</translation>
    </message>
    <message>
        <source>已移动重定位表</source>
        <translation>Moved the relocation table</translation>
    </message>
    <message>
        <source>add-import 需要 --dll 和至少一个 --function 或 --ordinal</source>
        <translation>add-import requires --dll and at least one --function or --ordinal</translation>
    </message>
    <message>
        <source>序号无效: %1</source>
        <translation>Invalid ordinal: %1</translation>
    </message>
    <message>
        <source>已添加导入 %1</source>
        <translation>Added import %1</translation>
    </message>
    <message>
        <source>add-section 需要 --name 和16进制的 --size</source>
        <translation>add-section requires --name and a hexadecimal --size</translation>
    </message>
    <message>
        <source>已添加节 %1</source>
        <translation>Added section %1</translation>
    </message>
    <message>
        <source>已合并节</source>
        <translation>Merged sections</translation>
    </message>
    <message>
        <source>rebase 需要16进制的 --base</source>
        <translation>rebase requires a hexadecimal --base</translation>
    </message>
    <message>
        <source>已重定位到 %1</source>
        <translation>Rebased to %1</translation>
    </message>
    <message>
        <source>-o 与 --in-place 不能同时使用</source>
        <translation>-o and --in-place cannot be used together</translation>
    </message>
    <message>
        <source>需要 -o 输出文件或 --in-place</source>
        <translation>-o OUTPUT or --in-place is required</translation>
    </message>
    <message>
        <source>输出文件就是输入文件；覆盖原文件请用 --in-place</source>
        <translation>The output file is the input file; use --in-place to overwrite the original</translation>
    </message>
    <message>
        <source>文件已被其他程序修改，未保存</source>
        <translation>The file was modified by another program, not saved</translation>
    </message>
    <message>
        <source>保存文件失败!</source>
        <translation>Failed to save file!</translation>
    </message>
    <message>
        <source>
编辑规则:
  add-section  节名最多8字节，多出的部分被截去；--size 为0时新节取第一个节的大小
  rebase       新基址须是64KB的整数倍，映像须在用户地址空间内: 基址+SizeOfImage
               不超过0x7FFF0000(32位，设置LARGE_ADDRESS_AWARE时0xFFFF0000)或
               0x7FFFFFFF0000(64位)，且不覆盖0x7FFE0000-0x7FFEFFFF；含32位(HIGHLOW)
               重定位的64位映像不能改变地址的高32位
  set          --field 不是文件中的字段时为用法错误
</source>
        <translation>
Edit rules:
  add-section  a section name holds at most 8 bytes, the rest is cut off; with --size 0
               the new section takes the size of the first section
  rebase       the new base must be a multiple of 64 KB and the image must lie in the
               user address space: base + SizeOfImage at most 0x7FFF0000 (32-bit;
               0xFFFF0000 with LARGE_ADDRESS_AWARE) or 0x7FFFFFFF0000 (64-bit), not
               covering 0x7FFE0000-0x7FFEFFFF; a 64-bit image with 32-bit (HIGHLOW)
               relocations cannot change the high 32 bits of its addresses
  set          a --field that is not a field of the file is a usage error
</translation>
    </message>
</context>
<context>
    <name>RelocListModels</name>
    <message>
        <source>索引</source>
        <translation>Index</translation>
    </message>
    <message>
        <source>区段</source>
        <translation>Section</translation>
    </message>
    <message>
        <source>基地址（Rva偏移）</source>
        <translation>Base Address (RVA)</translation>
    </message>
    <message>
        <source>偏移</source>
        <translation>Offset</translation>
    </message>
    <message>
        <source>属性</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Rva偏移</source>
        <translation>RVA</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
</context>
<context>
    <name>RelocView</name>
    <message>
        <source>索引</source>
        <translation>Index</translation>
    </message>
    <message>
        <source>区段</source>
        <translation>Section</translation>
    </message>
    <message>
        <source>基地址（Rva偏移）</source>
        <translation>Base Address (RVA)</translation>
    </message>
    <message>
        <source>[重定位表]数目:%1  [重定位]数目:%2</source>
        <translation>[Relocation blocks] count: %1  [Relocations] count: %2</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
</context>
<context>
    <name>ResourceDirView</name>
    <message>
        <source>资源</source>
        <translation>Resource</translation>
    </message>
    <message>
        <source>偏移</source>
        <translation>Offset</translation>
    </message>
    <message>
        <source>说明</source>
        <translation>Note</translation>
    </message>
</context>
<context>
    <name>ResourcePreview</name>
    <message>
        <source>选择资源项以查看其内容</source>
        <translation>Select a resource to see its contents</translation>
    </message>
    <message>
        <source>
数据项不在文件中</source>
        <translation>
The data entry is not in the file</translation>
    </message>
    <message>
        <source>
资源数据不在文件中(RVA %1 不在任何节中)</source>
        <translation>
The resource data is not in the file (RVA %1 is in no section)</translation>
    </message>
    <message>
        <source>
资源过大，只读取前 %1 字节</source>
        <translation>
Resource too large: only the first %1 bytes are read</translation>
    </message>
    <message>
        <source>
数据超出文件末尾，已截断：声明 %1 字节，文件中只有 %2 字节</source>
        <translation>
Data runs past the end of the file, cut: %1 bytes declared, only %2 in the file</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>值</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>, 代码页 %1</source>
        <translation>, code page %1</translation>
    </message>
    <message>
        <source>代码页 %1</source>
        <translation>Code page %1</translation>
    </message>
    <message>
        <source>
版本信息的块超出其范围，已截断</source>
        <translation>
A version information block runs past its bounds, cut</translation>
    </message>
    <message>
        <source>字符串</source>
        <translation>String</translation>
    </message>
    <message>
        <source>
字符串表不完整</source>
        <translation>
The string table is incomplete</translation>
    </message>
    <message>
        <source>热点: (%1, %2)</source>
        <translation>Hot spot: (%1, %2)</translation>
    </message>
    <message>
        <source>#%1 %2×%3 %4位</source>
        <translation>#%1 %2×%3 %4-bit</translation>
    </message>
    <message>
        <source>
成员: </source>
        <translation>
Members: </translation>
    </message>
    <message>
        <source>
%1个图像不在文件中</source>
        <translation>
%1 images are not in the file</translation>
    </message>
    <message>
        <source>
仅显示前 %1 字节</source>
        <translation>
Only the first %1 bytes are shown</translation>
    </message>
    <message>
        <source>%1×%2  %3位</source>
        <translation>%1×%2  %3-bit</translation>
    </message>
    <message>
        <source>  (放大%1倍)</source>
        <translation>  (zoomed %1×)</translation>
    </message>
    <message>
        <source>
图像过大(%1×%2)，不解码</source>
        <translation>
Image too large (%1×%2), not decoded</translation>
    </message>
    <message>
        <source>… 共%1个</source>
        <translation>… %1 in all</translation>
    </message>
    <message>
        <source>
%1个图像过大，不解码</source>
        <translation>
%1 images too large, not decoded</translation>
    </message>
    <message>
        <source>
图像总计超过 %1 字节，%2个图像未读取</source>
        <translation>
Images exceed %1 bytes in all; %2 images not read</translation>
    </message>
    <message>
        <source>   %1字节   偏移: 0x%2</source>
        <translation>   %1 bytes   Offset: 0x%2</translation>
    </message>
</context>
<context>
    <name>ResourceRows</name>
    <message>
        <source>资源目录</source>
        <translation>Resource directory</translation>
    </message>
    <message>
        <source>语言 </source>
        <translation>Language </translation>
    </message>
    <message>
        <source>%1项</source>
        <translation>%1 entries</translation>
    </message>
    <message>
        <source>循环: 指向上级目录，不再展开</source>
        <translation>Loop: points at a directory above, not expanded</translation>
    </message>
    <message>
        <source>层次过深，不再展开</source>
        <translation>Nested too deep, not expanded</translation>
    </message>
    <message>
        <source>不在文件中</source>
        <translation>Not in the file</translation>
    </message>
    <message>
        <source>%1项不在文件中</source>
        <translation>%1 entries not in the file</translation>
    </message>
    <message>
        <source>名称不完整</source>
        <translation>Name incomplete</translation>
    </message>
    <message>
        <source>无资源表</source>
        <translation>No resource table</translation>
    </message>
    <message>
        <source>名称: %1</source>
        <translation>Name: %1</translation>
    </message>
    <message>
        <source>子目录的偏移(相对资源目录)</source>
        <translation>Offset of the subdirectory (from the resource directory)</translation>
    </message>
    <message>
        <source>数据项的偏移(相对资源目录)</source>
        <translation>Offset of the data entry (from the resource directory)</translation>
    </message>
    <message>
        <source>(偏移: %1 节: %2)</source>
        <translation>(offset: %1 section: %2)</translation>
    </message>
    <message>
        <source>(不在任何节中)</source>
        <translation>(in no section)</translation>
    </message>
    <message>
        <source>大小: 0x%1 (%2字节)  RVA: 0x%3</source>
        <translation>Size: 0x%1 (%2 bytes)  RVA: 0x%3</translation>
    </message>
</context>
<context>
    <name>ResourceWalk</name>
    <message>
        <source>光标 RT_CURSOR</source>
        <translation>Cursor RT_CURSOR</translation>
    </message>
    <message>
        <source>位图 RT_BITMAP</source>
        <translation>Bitmap RT_BITMAP</translation>
    </message>
    <message>
        <source>图标 RT_ICON</source>
        <translation>Icon RT_ICON</translation>
    </message>
    <message>
        <source>菜单 RT_MENU</source>
        <translation>Menu RT_MENU</translation>
    </message>
    <message>
        <source>对话框 RT_DIALOG</source>
        <translation>Dialog RT_DIALOG</translation>
    </message>
    <message>
        <source>字符串表 RT_STRING</source>
        <translation>String Table RT_STRING</translation>
    </message>
    <message>
        <source>字体目录 RT_FONTDIR</source>
        <translation>Font Directory RT_FONTDIR</translation>
    </message>
    <message>
        <source>字体 RT_FONT</source>
        <translation>Font RT_FONT</translation>
    </message>
    <message>
        <source>快捷键 RT_ACCELERATOR</source>
        <translation>Accelerators RT_ACCELERATOR</translation>
    </message>
    <message>
        <source>原始数据 RT_RCDATA</source>
        <translation>Raw Data RT_RCDATA</translation>
    </message>
    <message>
        <source>消息表 RT_MESSAGETABLE</source>
        <translation>Message Table RT_MESSAGETABLE</translation>
    </message>
    <message>
        <source>光标组 RT_GROUP_CURSOR</source>
        <translation>Cursor Group RT_GROUP_CURSOR</translation>
    </message>
    <message>
        <source>图标组 RT_GROUP_ICON</source>
        <translation>Icon Group RT_GROUP_ICON</translation>
    </message>
    <message>
        <source>版本信息 RT_VERSION</source>
        <translation>Version Info RT_VERSION</translation>
    </message>
    <message>
        <source>对话框头文件 RT_DLGINCLUDE</source>
        <translation>Dialog Include RT_DLGINCLUDE</translation>
    </message>
    <message>
        <source>即插即用 RT_PLUGPLAY</source>
        <translation>Plug and Play RT_PLUGPLAY</translation>
    </message>
    <message>
        <source>动画光标 RT_ANICURSOR</source>
        <translation>Animated Cursor RT_ANICURSOR</translation>
    </message>
    <message>
        <source>动画图标 RT_ANIICON</source>
        <translation>Animated Icon RT_ANIICON</translation>
    </message>
    <message>
        <source>清单 RT_MANIFEST</source>
        <translation>Manifest RT_MANIFEST</translation>
    </message>
    <message>
        <source>中性</source>
        <translation>Neutral</translation>
    </message>
    <message>
        <source>进程默认</source>
        <translation>Process Default</translation>
    </message>
    <message>
        <source>系统默认</source>
        <translation>System Default</translation>
    </message>
    <message>
        <source>中文(简体)</source>
        <translation>Chinese (Simplified)</translation>
    </message>
    <message>
        <source>中文(繁体)</source>
        <translation>Chinese (Traditional)</translation>
    </message>
    <message>
        <source>中文(香港)</source>
        <translation>Chinese (Hong Kong)</translation>
    </message>
    <message>
        <source>中文(新加坡)</source>
        <translation>Chinese (Singapore)</translation>
    </message>
    <message>
        <source>英语(美国)</source>
        <translation>English (United States)</translation>
    </message>
    <message>
        <source>英语(英国)</source>
        <translation>English (United Kingdom)</translation>
    </message>
    <message>
        <source>日语</source>
        <translation>Japanese</translation>
    </message>
    <message>
        <source>韩语</source>
        <translation>Korean</translation>
    </message>
    <message>
        <source>德语</source>
        <translation>German</translation>
    </message>
    <message>
        <source>法语</source>
        <translation>French</translation>
    </message>
    <message>
        <source>意大利语</source>
        <translation>Italian</translation>
    </message>
    <message>
        <source>西班牙语</source>
        <translation>Spanish</translation>
    </message>
    <message>
        <source>俄语</source>
        <translation>Russian</translation>
    </message>
    <message>
        <source>葡萄牙语(巴西)</source>
        <translation>Portuguese (Brazil)</translation>
    </message>
    <message>
        <source>葡萄牙语</source>
        <translation>Portuguese</translation>
    </message>
    <message>
        <source>荷兰语</source>
        <translation>Dutch</translation>
    </message>
    <message>
        <source>波兰语</source>
        <translation>Polish</translation>
    </message>
    <message>
        <source>土耳其语</source>
        <translation>Turkish</translation>
    </message>
</context>
<context>
    <name>RichHeaderRows</name>
    <message>
        <source>无Rich头</source>
        <translation>No Rich header</translation>
    </message>
    <message>
        <source>Rich 偏移: %1</source>
        <translation>Rich offset: %1</translation>
    </message>
    <message>
        <source>  填充不为0</source>
        <translation>  padding is not zero</translation>
    </message>
    <message>
        <source>DanS 偏移</source>
        <translation>DanS offset</translation>
    </message>
    <message>
        <source>校验和正确</source>
        <translation>Checksum correct</translation>
    </message>
    <message>
        <source>校验和不符: 应为 %1</source>
        <translation>Checksum mismatch: expected %1</translation>
    </message>
    <message>
        <source>校验和(XOR密钥)</source>
        <translation>Checksum (XOR key)</translation>
    </message>
    <message>
        <source>次数 %1</source>
        <translation>Count %1</translation>
    </message>
</context>
<context>
    <name>SectionHeadView</name>
    <message>
        <source>%1字节   偏移: %2   %3行</source>
        <translation>%1 bytes   Offset: %2   %3 rows</translation>
    </message>
</context>
<context>
    <name>ThunkListModel</name>
    <message>
        <source>文件偏移: %1</source>
        <translation>File offset: %1</translation>
    </message>
    <message>
        <source>十进制: %1</source>
        <translation>Decimal: %1</translation>
    </message>
</context>
<context>
    <name>TlsRows</name>
    <message>
        <source>未指定</source>
        <translation>Unspecified</translation>
    </message>
    <message>
        <source>无效(%1)</source>
        <translation>Invalid (%1)</translation>
    </message>
    <message>
        <source>%1字节</source>
        <translation>%1 bytes</translation>
    </message>
    <message>
        <source>无TLS表</source>
        <translation>No TLS table</translation>
    </message>
    <message>
        <source>TLS表不在任何节中</source>
        <translation>TLS table is not in any section</translation>
    </message>
    <message>
        <source>不在映像中</source>
        <translation>Not in the image</translation>
    </message>
    <message>
        <source>RVA: %1   偏移: %2   节: %3</source>
        <translation>RVA: %1   Offset: %2   Section: %3</translation>
    </message>
</context>
<context>
    <name>TreeView</name>
    <message>
        <source>数据已失效，请刷新后再试</source>
        <translation>Data is out of date, please refresh and try again</translation>
    </message>
    <message>
        <source>%1字节   偏移: %2   %3行</source>
        <translation>%1 bytes   Offset: %2   %3 rows</translation>
    </message>
    <message>
        <source>超出范围 概不保存</source>
        <translation>Out of range, not saved</translation>
    </message>
    <message>
        <source>保存成功</source>
        <translation>Saved successfully</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>反汇编</source>
        <translation>Disassemble</translation>
    </message>
</context>
<context>
    <name>TruncatedRow</name>
    <message>
        <source>……(列表过长，已截断)</source>
        <translation>… (list too long, truncated)</translation>
    </message>
</context>
</TS>
