#!/usr/bin/env python3
"""Writes the fuzz targets' seeds into seeds/<target>/ from small sample files.

Usage: make_seeds.py SAMPLES  -- SAMPLES holds the files named in seeds/SOURCES.md
(made with ImageMagick, sox, jlha, lhasa and unrar-free as noted there) and the
corpus is read from /work/shared/corpus. Each seed is the target's choice bytes
followed by the file's bytes, cut to what the parser can look at.
"""
import os, struct, sys

samples = sys.argv[1]
corpus = '/work/shared/corpus'
here = os.path.dirname(os.path.abspath(__file__))

def put(target, name, data):
    folder = os.path.join(here, 'seeds', target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)

def read(path, limit=None):
    with open(path, 'rb') as f:
        data = f.read()
    return data if limit is None else data[:limit]

# describers: kind byte (0 MOD title, 1 archive signature, 2 whole dispatch,
# 3 BMP, 4 GIF, 5 PCX, 6 ColoRIX, 7 TGA, 8 WAV, 9 VOC), then the read chunk (0: whole).
for kind, name in [(3, 'p.bmp'), (3, 'p24.bmp'), (4, 'p.gif'), (5, 'p.pcx'), (5, 'p8.pcx'), (7, 'p.tga'),
                   (8, 's.wav'), (9, 's.voc')]:
    put('describers', name, bytes([kind, 0]) + read(os.path.join(samples, name)))
put('describers', 'colorix.sci', bytes([6, ord('I'), 0]) + b'RIX3' + struct.pack('<HH', 320, 200) + bytes(8))
put('describers', 'colorix.scz', bytes([6, ord('Z'), 3]) + b'RIX3' + struct.pack('<HH', 80, 25))
put('describers', 'voc_blocks.voc', bytes([9, 5]) + b'Creative Voice File\x1a\x1a\x00\x0a\x01\x29\x11' +
    b'\x09\x10\x00\x00\x44\xac\x00\x00\x10\x02\x00\x00\x00\x00\x00\x00' + bytes(4) + b'\x00')
for module in ['ft2_kxx.xm', 'pattern_loop_st321.s3m', 'st22_tempo.stm', 'TEMPO.MTM']:
    put('describers', 'title_' + module, bytes([0, 0]) + read(os.path.join(corpus, 'modules', module), 64))
for archive in ['STORE.ARJ', 'SHRINK.ZIP', 'RAR4.RAR', 'STORE.ZOO', 'CRUNCHED.ARC']:
    put('describers', 'sniff_' + archive, bytes([1, 0]) + read(os.path.join(corpus, 'archives', archive), 48))
put('describers', 'sniff_t.lzh', bytes([1, 0]) + read(os.path.join(samples, 't.lzh'), 48))
for ext_index, name, exported in [(4, 'p.gif', b'A fine picture\r\nsecond line\r\n'), (17, 's.wav', b''),
                                  (8, None, b'Old tune'), (20, None, b'')]:
    data = read(os.path.join(samples, name)) if name else read(os.path.join(corpus, 'modules', 'TEMPO.MTM'), 40)
    put('describers', 'dispatch_%d' % ext_index, bytes([2, ext_index]) + exported + b'\x00' + data)

# The host-only kinds: 254, the row (0 WEBP, 1 TIFF, 2 MP4, 3 M4A, 4 MKV, 5 AVI,
# 6 SID, 7 NSF, 8 SPC, 9 VGM, 10 ISO, and the self-described rows below), the
# read chunk, then the file's first bytes.
for row, name, limit in [(0, 'h.webp', 64), (1, 'h.tif', 4096), (2, 'h.mp4', 4096), (3, 'h.m4a', 4096),
                         (4, 'h.mkv', 2048), (5, 'h.avi', 1024), (10, 'h.iso', 17 * 2048)]:
    put('describers', 'host_' + name, bytes([254, row, 0]) + read(os.path.join(samples, name), limit))
def padded(text, length):
    return text.encode('latin-1')[:length].ljust(length, b'\0')
put('describers', 'host_t.sid', bytes([254, 6, 0]) + b'PSID' + struct.pack('>HHHHHHHI', 2, 0x7C, 0, 0x1000, 0x1003,
    1, 1, 0) + padded('Tune', 32) + padded('Author', 32) + padded('1990 Group', 32) + bytes(6))
put('describers', 'host_t.nsf', bytes([254, 7, 0]) + b'NESM\x1a\x01\x01\x01' + struct.pack('<HHH', 0x8000, 0x8000,
    0x8003) + padded('Tune', 32) + padded('Artist', 32) + padded('1988 Firm', 32))
put('describers', 'host_t.spc', bytes([254, 8, 0]) + b'SNES-SPC700 Sound File Data v0.30\x1a\x1a\x1a\x1e'.ljust(0x2e,
    b'\0') + padded('Song', 32) + padded('Game', 32) + padded('Dumper', 16) + padded('', 32) + b'06/15/1996\0180' +
    b'10000' + padded('Artist', 32))
gd3 = ''.join(s + '\0' for s in ['Track', '', 'Game', '', 'System', '', 'Author', '', '1991', '', '']).encode('utf-16-le')
put('describers', 'host_t.vgm', bytes([254, 9, 0]) + b'Vgm ' + struct.pack('<III', 0, 0x171, 0).ljust(16, b'\0') +
    struct.pack('<I', 0x40 - 0x14) + bytes(0x40 - 0x18) + b'Gd3 ' + struct.pack('<II', 0x100, len(gd3)) + gd3)

# The self-described rows: 11 song credit, 12 version title, 13 self-extracting
# archive, 14 font names. Built from the formats' layouts; the program is
# samples/v.exe, linked by mingw-w64's binutils from a version resource.
def id3_frame(name, text):
    body = b'\x03' + text.encode()
    return name + struct.pack('>I', len(body)) + b'\0\0' + body
id3_body = id3_frame(b'TIT2', 'Title') + id3_frame(b'TPE1', 'Artist') + id3_frame(b'TDRC', '2001')
put('describers', 'host_song.mp3', bytes([254, 11, 0]) + b'ID3\x04\0\0' + bytes([0, 0, 0, len(id3_body)]) + id3_body +
    b'\xff\xfb\x90\x64' + bytes(413))
def comment_block(fields):
    data = struct.pack('<I', 6) + b'vendor' + struct.pack('<I', len(fields))
    for field in fields:
        data += struct.pack('<I', len(field)) + field
    return data
comments = comment_block([b'TITLE=Title', b'ARTIST=Artist', b'ALBUM=Album', b'DATE=1999-01-01'])
def ogg_page(flags, sequence, packet):
    lacing = bytes([255] * (len(packet) // 255) + [len(packet) % 255])
    return b'OggS\0' + bytes([flags]) + bytes(8) + struct.pack('<III', 1, sequence, 0) + bytes([len(lacing)]) + lacing + packet
put('describers', 'host_song.ogg', bytes([254, 11, 0]) + ogg_page(2, 0, b'\x01vorbis' + bytes(4) + b'\x01' +
    struct.pack('<I', 44100) + bytes(12)) + ogg_page(0, 1, b'\x03vorbis' + comments))
put('describers', 'host_song.flac', bytes([254, 11, 0]) + b'fLaC\x00\x00\x00\x22' + bytes(34) + b'\x84' +
    struct.pack('>I', len(comments))[1:] + comments)
def box(kind, data):
    return struct.pack('>I', 8 + len(data)) + kind + data
item = box(b'\xa9nam', box(b'data', struct.pack('>II', 1, 0) + b'Title'))
put('describers', 'host_song.m4a', bytes([254, 11, 0]) + box(b'ftyp', b'M4A \0\0\0\0') +
    box(b'moov', box(b'udta', box(b'meta', bytes(4) + box(b'ilst', item)))))
put('describers', 'host_v.exe', bytes([254, 12, 0]) + read(os.path.join(samples, 'v.exe')))
put('describers', 'host_sfx.exe', bytes([254, 13, 0]) + read(os.path.join(samples, 'v.exe')) + b'7z\xbc\xaf\x27\x1c\0\x04' +
    bytes(24))
def utf16be(text):
    return text.encode('utf-16-be')
names = [(3, 1, 0x409, 4, utf16be('Font Name')), (3, 1, 0x409, 5, utf16be('Version 1.0')), (1, 0, 0, 4, b'Mac Name')]
records, strings = b'', b''
for platform, encoding, language, name_id, text in names:
    records += struct.pack('>HHHHHH', platform, encoding, language, name_id, len(text), len(strings))
    strings += text
name_table = struct.pack('>HHH', 0, len(names), 6 + len(records)) + records + strings
put('describers', 'host_font.ttf', bytes([254, 14, 0]) + b'\0\1\0\0' + struct.pack('>HHHH', 2, 32, 1, 0) +
    b'glyf' + struct.pack('>III', 0, 44, 4) + b'name' + struct.pack('>III', 0, 48, len(name_table)) + bytes(4) + name_table)

# text_reader: way (0 CR/LF lines, 1 LF lines, 2 lines seen in place, 3 bytes), read chunk, text.
text = b'FILE_ID.DIZ line one\r\nline two\nline three\rline four\r\n' + b'x' * 300 + b'\r\n\r\nend\x1aafter'
for way in range(4):
    put('text_reader', 'mixed_%d' % way, bytes([way, 7]) + text)
put('text_reader', 'lf_only_ctrl_z', bytes([1, 0]) + b'one\r\ntwo \x1a inside\n\x1aend\n')
put('text_reader', 'cr_at_chunk_edge', bytes([0, 4]) + b'abc\r\ndef\r\r\n\n')

listing = (b'GAME.ZIP     A game of skill\r\n             with a second line\r\n'
           b'  free text continuing\r\nTOOL.ARJ     A tool\r\n| comment line\r\n'
           b'PIC.GIF      [640x480x256] picture\r\n\x1a')
put('listing_lookup', 'files_bbs', bytes([1, 14, 0]) + b'GAME.ZIP\x00' + listing)
put('listing_lookup', 'files_bbs_chunked', bytes([1, 14, 5]) + b'PIC.GIF\x00' + listing)
put('listing_lookup', 'allfiles', bytes([3, 31, 0]) + b'TOOL.ARJ\x00' +
    b'  TOOL.ARJ    12345 01-01-95 A tool from the\r\n                              allfiles list\r\n')

record = bytearray(155)
def text_field(at, value):
    record[at] = len(value)
    record[at + 1:at + 1 + len(value)] = value
text_field(0, b'C:\\ARC\\')
text_field(82, b'C:\\RA\\ALLFILES.LST')
record[127:131] = bytes([1, 14, 1, 31])
record[131:151] = bytes([1] * 20)
record[151:154] = bytes([1, 1, 1])
block = b'\nTaGwRiGhT.' + bytes(record) + b'\x1a'
put('config_block', 'configured', b'MZ' + bytes(62) + block)
put('config_block', 'unconfigured', b'MZ' + bytes(200))
damaged = bytearray(block)
damaged[11] = 200
put('config_block', 'long_length', b'MZ' + bytes(30) + bytes(damaged))

put('placeholder', 'placeholder', b'GAME.ZIP     \x00GAME.ZIP')
put('placeholder', 'description', b'A real line\x00GAME.ZIP')

put('files_bbs', 'two_changed', bytes([3]) + b'GAME.ZIP\nTOOL.ARJ\nNEW.LZH\n' + bytes([0b101]) +
    b'New game text\nsecond line\x00Added file\x00' + listing)
put('files_bbs', 'lf_lines', bytes([2]) + b'GAME.ZIP\nPIC.GIF\n' + bytes([0]) + listing.replace(b'\r\n', b'\n'))

put('adapter_names', 'lha', bytes([3 | 0x30]) + b'e C:\\FILES\\GAME.LHA file_id.diz desc.sdi\x00' +
    read(os.path.join(samples, 'lha_listing.txt')))
put('adapter_names', 'rar', bytes([4 | 0x30]) + b'x -c- C:\\FILES\\GAME.RAR file_id.diz desc.sdi\x00' +
    read(os.path.join(samples, 'rar_listing.txt')))
put('adapter_names', 'zip', bytes([0 | 0x10]) + b'C:\\FILES\\GAME.ZIP file_id.diz\x00')

put('key_decoder', 'typed', 'Hallo, Wörld ╔═╗ \x1b\r\t\x7f'.encode('utf-8'))
put('key_decoder', 'keys', b'\xff\x03\x01\xff\x4a\x01\xfe\x00\xfe\x0b\xfe\x20')

# description_import: choice (1 companion, 2 LF lines, 4 a second file first,
# 8 DESC.SDI alone), read chunk, then the description file.
diz = b'GAME v1.0 - a game\r\n  of skill\r\n\r\n\x1a'
put('description_import', 'file_id', bytes([0, 0]) + diz)
put('description_import', 'both', bytes([4, 3]) + b'from DESC.SDI\r\n\x00' + diz)
put('description_import', 'desc_only', bytes([8, 0]) + b'DESC.SDI line\nnext\n')
put('description_import', 'ads', bytes([3, 2]) + b'ADS line one\nline\x1a two\n\x1a')
put('description_import', 'sda', bytes([1, 0]) + diz)

# sqz_reader, hyp_reader: the real archives of the corpus as they are.
for target, archives in [('sqz_reader', ['STORE.SQZ', 'LICM1.SQZ', 'LICM2.SQZ', 'LICM3.SQZ', 'LICM4.SQZ', 'WRONGCRC.SQZ']),
                         ('hyp_reader', ['STORED.HYP', 'LICENSE.HYP', 'INVALID.HYP'])]:
    for archive in archives:
        put(target, archive, read(os.path.join(corpus, 'archives', archive)))
