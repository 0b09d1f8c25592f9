# Starting a child program with the program swapped out: the resident part.
#
# Everything here lies in the lowest paragraphs after the PSP (the linker script
# puts the .resident sections first). Before the EXEC, dos_swap_exec moves to a
# stack of its own, saves everything from dos_resident_end to the top of the
# stack (code, data, zeroed data, the program's stack) to XMS, EMS or a file, as
# dos_child.cpp prepared it, and shrinks the program's memory block to the PSP
# and this part. After the child it grows the block back, reads the image back
# and checks it against the checksum taken before. Until then nothing above
# dos_resident_end is used: no C++ code, no data of it, not its stack.
#
# A swap that cannot be written leaves the image where it is and the child runs
# all the same. An image that cannot be read back whole ends the program here,
# with a message and exit code 255, before anything of it runs again.
#
# All of it (code, data, stack) is one section, so that a program that starts no
# child (the linker drops what is not called) carries none of it.

        .code16
        .section .resident.swap, "awx"

# ---- What dos_child.cpp fills in before calling dos_swap_exec ----------------

        .globl  swap_kind, swap_handle, swap_xms_entry, swap_ems_frame, swap_header
        .globl  swap_file, exec_program, exec_tail, exec_block, exec_fcb
swap_kind:                      # 0 none, 1 XMS, 2 EMS, 3 file
        .byte   0
swap_done:                      # the image is out
        .byte   0
swap_handle:                    # XMS or EMS handle, or the open swap file
        .word   0
swap_xms_entry:                 # the XMS driver: offset, segment
        .word   0, 0
swap_ems_frame:                 # segment of the EMS page frame
        .word   0
# Written in front of the image in a swap file and read back before it: a file
# left by another run (or another program) cannot pass for this one.
swap_header:
        .ascii  "TWSW"
        .long   0               # +4: the stamp dos_child.cpp sets
        .long   0               # +8: checksum of the image
        .long   dos_swap_bytes  # +12: its length
swap_check:
        .fill   16
swap_saved_sp:
        .word   0
swap_exec_result:
        .word   0
# XMS move: length, source handle and offset, destination handle and offset; a
# handle of 0 takes the offset as segment:offset of conventional memory.
xms_move:
        .long   dos_swap_bytes
        .word   0
        .long   0
        .word   0
        .long   0
swap_file:                      # path of the swap file
        .fill   80
exec_program:                   # the EXEC's program, command tail, block and FCB
        .fill   80
exec_tail:
        .fill   128
exec_block:
        .fill   14
exec_fcb:
        .fill   16

damaged_message:
        .ascii  "\r\nTAGWRITE cannot read its swapped-out memory back and stops.\r\n$"
lost_message:
        .ascii  "\r\nTAGWRITE cannot get its memory back after the program it started and stops.\r\n$"

        .balign 2
swap_stack:
        .fill   512
swap_stack_top:

# ---- std::uint16_t dos_swap_exec() ------------------------------------------
# INT 21h AX=4B00h with exec_program and exec_block. Returns 0 when the child
# ran, else DOS's error code. All registers, SS:SP included, may come back
# changed (DOS 2 loses them), so they are set again from CS (= DS = SS = the
# PSP's segment).

        .globl  dos_swap_exec
dos_swap_exec:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushw   %ds
        pushw   %es
        pushw   %fs
        pushw   %gs
        movw    %sp, swap_saved_sp
        cli
        movl    $swap_stack_top, %esp
        sti
        cld
        movb    $0, swap_done
        callw   swap_out
        cmpb    $0, swap_done
        je      1f
        movw    $dos_resident_paragraphs, %bx
        movb    $0x4A, %ah
        int     $0x21
1:      movw    $exec_program, %dx
        movw    $exec_block, %bx
        movw    $0x4B00, %ax
        int     $0x21
        cli
        movw    %cs, %bx
        movw    %bx, %ss
        movl    $swap_stack_top, %esp
        sti
        movw    %bx, %ds
        movw    %bx, %es
        cld
        jc      2f
        xorw    %ax, %ax
2:      movw    %ax, swap_exec_result
        cmpb    $0, swap_done
        je      3f
        movw    $dos_paragraphs, %bx
        movb    $0x4A, %ah
        int     $0x21
        jc      swap_lost
        callw   swap_in
3:      cli
        movzwl  swap_saved_sp, %esp
        sti
        movzwl  swap_exec_result, %eax
        popw    %gs
        popw    %fs
        popw    %es
        popw    %ds
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl

# EAX = checksum of the image (DS = our segment), seeded with the stamp.
swap_checksum:
        movl    swap_header+4, %eax
        movw    $dos_resident_end, %si
        movw    $dos_swap_dwords, %cx
1:      roll    $5, %eax
        addl    (%si), %eax
        addw    $4, %si
        loop    1b
        retw

# ---- Out: sets swap_done when the whole image is saved -----------------------

swap_out:
        callw   swap_checksum
        movl    %eax, swap_header+8
        movb    swap_kind, %al
        cmpb    $1, %al
        je      xms_out
        cmpb    $2, %al
        je      ems_out
        cmpb    $3, %al
        je      file_out
        retw

xms_out:
        movw    $0, xms_move+4
        movw    $dos_resident_end, xms_move+6
        movw    %ds, xms_move+8
        movw    swap_handle, %ax
        movw    %ax, xms_move+10
        movl    $0, xms_move+12
        callw   xms_copy
        jnz     1f
        movb    $1, swap_done
1:      retw

# ZF set when the XMS driver moved the block.
xms_copy:
        movw    $xms_move, %si
        movb    $0x0B, %ah
        lcallw  *swap_xms_entry
        cmpw    $1, %ax
        retw

ems_out:
        callw   ems_map
        jc      1f
        movw    swap_ems_frame, %es
        movw    $dos_resident_end, %si
        xorw    %di, %di
        movw    $dos_swap_dwords, %cx
        rep movsl
        movw    %ds, %ax
        movw    %ax, %es
        movb    $1, swap_done
1:      callw   ems_unmap
        retw

# Saves the page frame's mapping and maps the handle's pages 0..n-1 to physical
# pages 0..n-1; carry set when the EMS driver refused.
ems_map:
        movb    $0x47, %ah
        movw    swap_handle, %dx
        int     $0x67
        xorw    %bx, %bx
1:      movb    %bl, %al
        movb    $0x44, %ah
        movw    swap_handle, %dx
        int     $0x67
        testb   %ah, %ah
        jnz     2f
        incw    %bx
        cmpw    $dos_swap_pages, %bx
        jb      1b
        clc
        retw
2:      stc
        retw

# Gives the page frame back its mapping from before.
ems_unmap:
        movb    $0x48, %ah
        movw    swap_handle, %dx
        int     $0x67
        retw

file_out:
        movw    swap_handle, %bx
        movw    $16, %cx
        movw    $swap_header, %dx
        movb    $0x40, %ah
        int     $0x21
        jc      1f
        cmpw    $16, %ax
        jne     1f
        movw    $dos_swap_bytes, %cx
        movw    $dos_resident_end, %dx
        movb    $0x40, %ah
        int     $0x21
        jc      1f
        cmpw    $dos_swap_bytes, %ax
        jne     1f
        # Closing writes what DOS still holds; a full disk may show only here.
        movb    $0x3E, %ah
        int     $0x21
        jc      2f
        movb    $1, swap_done
        retw
1:      movb    $0x3E, %ah
        movw    swap_handle, %bx
        int     $0x21
2:      callw   delete_swap_file
        retw

delete_swap_file:
        movw    $swap_file, %dx
        movb    $0x41, %ah
        int     $0x21
        retw

# ---- In: returns only with the whole image back and checked ------------------

swap_in:
        movb    swap_kind, %al
        cmpb    $1, %al
        je      xms_in
        cmpb    $2, %al
        je      ems_in
        jmp     file_in
swap_verify:
        callw   swap_checksum
        cmpl    swap_header+8, %eax
        jne     swap_damaged
        retw

xms_in:
        movw    swap_handle, %ax
        movw    %ax, xms_move+4
        movl    $0, xms_move+6
        movw    $0, xms_move+10
        movw    $dos_resident_end, xms_move+12
        movw    %ds, xms_move+14
        callw   xms_copy
        jnz     swap_damaged
        jmp     swap_verify

ems_in:
        callw   ems_map
        jc      swap_damaged
        movw    swap_ems_frame, %ax
        pushw   %ds
        movw    %ax, %ds
        xorw    %si, %si
        movw    $dos_resident_end, %di
        movw    $dos_swap_dwords, %cx
        rep movsl
        popw    %ds
        callw   ems_unmap
        jmp     swap_verify

file_in:
        movw    $0x3D00, %ax
        movw    $swap_file, %dx
        int     $0x21
        jc      swap_damaged
        movw    %ax, swap_handle
        movw    %ax, %bx
        movw    $16, %cx
        movw    $swap_check, %dx
        movb    $0x3F, %ah
        int     $0x21
        jc      1f
        cmpw    $16, %ax
        jne     1f
        movw    $swap_header, %si
        movw    $swap_check, %di
        movw    $8, %cx
        repe cmpsw
        jne     1f
        movw    swap_handle, %bx
        movw    $dos_swap_bytes, %cx
        movw    $dos_resident_end, %dx
        movb    $0x3F, %ah
        int     $0x21
        jc      1f
        cmpw    $dos_swap_bytes, %ax
        jne     1f
        movb    $0x3E, %ah
        int     $0x21
        callw   delete_swap_file
        jmp     swap_verify
1:      movb    $0x3E, %ah
        movw    swap_handle, %bx
        int     $0x21
        jmp     swap_damaged

# ---- The end when the image cannot come back ---------------------------------

swap_lost:
        movw    $lost_message, %dx
        jmp     1f
swap_damaged:
        movw    $damaged_message, %dx
1:      movb    $0x09, %ah
        int     $0x21
        movb    swap_kind, %al
        cmpb    $1, %al
        jne     2f
        movb    $0x0A, %ah
        movw    swap_handle, %dx
        lcallw  *swap_xms_entry
2:      cmpb    $2, swap_kind
        jne     3f
        movb    $0x45, %ah
        movw    swap_handle, %dx
        int     $0x67
3:      cmpb    $3, swap_kind
        jne     4f
        callw   delete_swap_file
        # No key is left in the BIOS ring for the file manager to act on.
4:      cli
        pushw   %ds
        movw    $0x40, %ax
        movw    %ax, %ds
        movw    0x1C, %ax
        movw    %ax, 0x1A
        popw    %ds
        sti
        movw    $0x4CFF, %ax
        int     $0x21
